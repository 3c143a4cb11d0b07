/*
 * Builds the WebKit context of a window: where its site data, cache and cookies live, or none for
 * private browsing, its proxy, notification permission for the program's own origins, and a
 * handler for each of the program's URI schemes. A scheme request is turned into a UriRequest,
 * looked up in hooks.uri_schemes by its scheme, and handed to the program's handler with a
 * responder. That responder may be called from any thread; its answer goes back through the loop,
 * where finish builds WebKit's response.
 */
#include "trellis/gtk/web_context.hpp"

#include <libsoup/soup.h>

#include "trellis/app/callback_edge.hpp"
#include "trellis/linux/engine_data_folders.hpp"
#include "trellis/gtk/downloads.hpp"
#include "trellis/page/web_permission.hpp"

namespace trellis::detail {

namespace {

struct SchemeBinding {
  std::shared_ptr<Runtime> runtime;
  std::string scheme;
};

// Reads the request body in 16 KiB chunks; an absent body gives an empty vector.
std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::uint8_t chunk[16384];
  constexpr std::size_t limit = 16 * 1024 * 1024;
  // The limit is checked before each read, so the body can end up to one chunk past 16 MiB; a read
  // error or the end of the stream stops early.
  while (body.size() < limit) {
    const gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.insert(body.end(), chunk, chunk + n);
  }
  g_object_unref(stream);
  return body;
}

UriRequest to_request(WebKitURISchemeRequest* request) {
  UriRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request without a method is treated as GET.
  out.method = method != nullptr ? method : "GET";
  out.url = webkit_uri_scheme_request_get_uri(request);
  // Headers are copied in the order libsoup gives them, a repeated name staying as separate
  // entries.
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) out.headers.emplace_back(name, value);
  }
  out.body = read_body(request);
  return out;
}

void finish(WebKitURISchemeRequest* request, const UriResponse& response) {
  // g_bytes_new copies the body, so the response does not depend on the caller's vector after this
  // call.
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The content type is also set on its own, matched without regard to case: "content-type:
    // text/html" counts too.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(reply, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& binding = *static_cast<SchemeBinding*>(data);
  auto& runtime = *binding.runtime;
  at_callback_edge(runtime, [&] {
    auto handler = runtime.hooks.uri_schemes.find(binding.scheme);
    // A scheme with no handler in hooks.uri_schemes is left here unanswered.
    if (handler == runtime.hooks.uri_schemes.end()) return;
    App app(binding.runtime);
    std::string label;
    // The label stays empty for a view that is none of the program's windows, such as one made for
    // a new window in on_create.
    if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
      for (const auto& [window_label, state] : runtime.engine->windows) {
        if (state.view == view) label = window_label;
      }
    }
    // This reference keeps the request alive after the callback returns, until the answer is given
    // or dropped; exactly one unref follows on either path.
    g_object_ref(request);
    // The responder may answer from any thread; WebKit is answered on the loop.
    auto deliver = [app, request](UriResponse response) {
      auto sent = app.run_on_loop([request, response = std::move(response)] {
        finish(request, response);
        g_object_unref(request);
      });
      // The loop has ended and the task was never queued, so the reference is let go here.
      if (!sent) g_object_unref(request);
    };
    handler->second(SchemeContext{app, label}, to_request(request), UriResponder(std::move(deliver)));
  });
}

}  // namespace

WebKitWebContext* create_web_context(const std::shared_ptr<Runtime>& runtime,
                                     const melvo_context::WindowSettings& settings) {
  WebKitWebsiteDataManager* data = nullptr;
  // Private browsing keeps no data on disk: no folders, and no cookie file.
  if (settings.private_browsing) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    const auto folders = engine_data_folders(settings, runtime->context.settings.app_id);
    data = webkit_website_data_manager_new("base-data-directory", folders.data.c_str(), "base-cache-directory",
                                           folders.cache.c_str(), nullptr);
    // Cookies are kept in memory unless told otherwise.
    const std::string cookies = folders.data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  if (settings.proxy_address) {
    // A custom proxy with the given address and no hosts that go around it.
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(settings.proxy_address->c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager.
  g_object_unref(data);
  save_downloads(runtime, context);
  // WebKit lets a page ask for notifications only from a click; the
  // program's own pages have them from the start.
  GList* own = nullptr;
  // Each origin becomes a WebKit security origin in the allowed list; no origin is listed as
  // denied.
  for (const auto& origin : own_page_origins(*runtime)) {
    own = g_list_prepend(own, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  webkit_web_context_initialize_notification_permissions(context, own, nullptr);
  g_list_free_full(own, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const auto& [scheme, handler] : runtime->hooks.uri_schemes) {
    // One binding per scheme, freed by WebKit through the destroy callback when it drops the
    // handler.
    auto* binding = new SchemeBinding{runtime, scheme};
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), on_scheme_request, binding,
        [](gpointer p) { delete static_cast<SchemeBinding*>(p); });
    // The program's own pages may use the engine's secure-context features.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  }
  return context;
}

}  // namespace trellis::detail
