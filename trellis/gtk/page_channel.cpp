#include "trellis/gtk/page_channel.hpp"

#include "trellis/app/callback_edge.hpp"
#include "trellis/page/page_channel.hpp"

namespace trellis::detail {

namespace {

constexpr const char* handler_name = "trellis";

// The page's end of the channel: WebKit's script message handler with a
// reply, whose postMessage returns a Promise of the answer.
constexpr const char* transport_source = R"js(
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.trellis;
return handler ? handler.postMessage.bind(handler) : undefined;
)js";

struct ChannelBinding {
  std::shared_ptr<Runtime> runtime;
  std::string label;
};

void add_user_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Sends the one answer of a call: the value itself, which resolves the
// page's promise as it is, or the error's JSON text, which rejects it.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json_text) {
  if (!ok) {
    webkit_script_message_reply_return_error_message(reply, json_text.c_str());
    return;
  }
  JSCValue* value = json_text.empty() ? nullptr : jsc_value_new_from_json(context, json_text.c_str());
  if (value == nullptr) value = jsc_value_new_null(context);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void release_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& binding = *static_cast<ChannelBinding*>(data);
  auto runtime = binding.runtime;
  return at_callback_edge(*runtime, TRUE, [&]() -> gboolean {
    std::optional<PageCall> call;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      call = read_page_call(text, runtime->page_key);
      g_free(text);
    }
    auto& engine = *runtime->engine;
    auto window = engine.windows.find(binding.label);
    if (!call || window == engine.windows.end()) {
      // No answer at all. Handing the reply back would answer the call with
      // the engine's error, so it is held until the page goes away; past the
      // bound the engine gets it back.
      webkit_script_message_reply_ref(reply);
      if (!engine.unanswered.hold(binding.label, [reply] { webkit_script_message_reply_unref(reply); })) {
        webkit_script_message_reply_unref(reply);
      }
      return TRUE;
    }
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    webkit_script_message_reply_ref(reply);
    std::weak_ptr<Runtime> weak = runtime;
    InvokeResolver resolver([weak, reply, context](bool ok, std::string json_text) {
      auto alive = weak.lock();
      if (!alive) return release_reply(reply, context);
      // Commands answer on the loop thread, inside the call: answered at once.
      if (App(alive).on_loop_thread()) {
        send_reply(reply, context, ok, json_text);
        return release_reply(reply, context);
      }
      auto finish = [reply, context, ok, json_text = std::move(json_text)] {
        send_reply(reply, context, ok, json_text);
        release_reply(reply, context);
      };
      if (!App(alive).run_on_loop(finish)) release_reply(reply, context);
    });
    const bool local = window->second.page_is_local;
    const char* uri = local ? nullptr : webkit_web_view_get_uri(window->second.view);
    handle_page_call(runtime, binding.label, local, uri != nullptr ? uri : "", std::move(*call), std::move(resolver));
    return TRUE;
  });
}

}  // namespace

void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          WebKitUserContentManager* content) {
  for (const auto& source : page_interface_sources(*runtime, transport_source)) add_user_script(content, source);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name, nullptr);
  auto* binding = new ChannelBinding{runtime, label};
  g_signal_connect_data(content, "script-message-with-reply-received::trellis", G_CALLBACK(on_message), binding,
                        [](gpointer p, GClosure*) { delete static_cast<ChannelBinding*>(p); }, G_CONNECT_DEFAULT);
}

void page_channel_page_changed(Runtime& runtime, const std::string& label) {
  forget_page_listeners(runtime, label);
  auto& engine = *runtime.engine;
  if (auto window = engine.windows.find(label); window != engine.windows.end()) {
    const char* uri = webkit_web_view_get_uri(window->second.view);
    window->second.page_is_local = uri != nullptr && is_local_address(runtime, uri);
  }
  engine.unanswered.forget(label);
}

}  // namespace trellis::detail
