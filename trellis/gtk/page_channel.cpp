#include "trellis/gtk/page_channel.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "context/command_access_decision.hpp"
#include "trellis/gtk/callback_edge.hpp"
#include "trellis/gtk/platform_commands.hpp"

namespace trellis::detail {

namespace {

using nlohmann::json;

constexpr const char* handler_name = "trellis";

struct ChannelBinding {
  std::shared_ptr<Runtime> runtime;
  std::string label;
};

std::string wrap_core_script(std::string_view script, const std::string& key) {
  std::string text = "(function (key) {\n";
  text += script;
  text += "\n})(\"" + key + "\");";
  return text;
}

std::string wrap_script(std::string_view script) {
  std::string text = "(function () {\n";
  text += script;
  text += "\n})();";
  return text;
}

void add_user_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Sends the one answer of a call as {"ok":..., "value"|"error": ...}.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json_text) {
  std::string envelope = ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"error\":";
  envelope += json_text.empty() ? "null" : json_text;
  envelope += "}";
  JSCValue* value = jsc_value_new_string(context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

std::string json_text_of(const std::string& text) { return json(text).dump(-1, ' ', false, json::error_handler_t::replace); }

std::vector<std::string> registered_schemes(const Runtime& runtime) {
  std::vector<std::string> schemes;
  for (const auto& [scheme, handler] : runtime.hooks.uri_schemes) schemes.push_back(scheme);
  return schemes;
}

void handle_call(const std::shared_ptr<Runtime>& runtime, const std::string& label, const json& message,
                 InvokeResolver resolver) {
  const std::string command = message["cmd"].get<std::string>();
  InvokeBody body;
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
    std::vector<std::uint8_t> raw;
    raw.reserve(bytes->size());
    for (const auto& b : *bytes) raw.push_back(b.is_number_unsigned() ? static_cast<std::uint8_t>(b.get<unsigned>()) : 0);
    body = std::move(raw);
  } else if (auto args = message.find("args"); args != message.end()) {
    body = *args;
  } else {
    body = json::object();
  }

  auto window = runtime->windows.find(label);
  if (window == runtime->windows.end()) return;
  const bool local = window->second.page_is_local;
  // A remote page's address is matched against the grants' patterns.
  const char* uri = local ? nullptr : webkit_web_view_get_uri(window->second.view);
  const std::string_view page_url = uri != nullptr ? uri : "";
  const auto& context = runtime->context;
  const auto refuse = [&] { resolver.reject(json_text_of(melvo_context::command_not_allowed_text(command))); };

  if (command.starts_with("plugin:")) {
    if (!melvo_context::command_access_allowed(context.access_table, command, label, label, local, page_url)) {
      return refuse();
    }
    const json* args = std::get_if<json>(&body);
    static const json empty = json::object();
    if (!run_platform_command(runtime, label, command, args != nullptr ? *args : empty, resolver)) {
      resolver.reject(json_text_of("Command " + command + " not found"));
    }
    return;
  }

  if (!melvo_context::own_command_allowed(context.access_table, local)) return refuse();
  bool handled = false;
  Invoke invoke{command, std::move(body), App(runtime), label, label, std::move(resolver), {}};
  if (runtime->hooks.invoke_handler) handled = runtime->hooks.invoke_handler(invoke);
  if (!handled) invoke.resolver.reject(json_text_of("Command " + command + " not found"));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& binding = *static_cast<ChannelBinding*>(data);
  auto runtime = binding.runtime;
  return at_callback_edge(*runtime, TRUE, [&]() -> gboolean {
    json message;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      message = json::parse(text, text + std::strlen(text), nullptr, false);
      g_free(text);
    }
    const bool well_formed = message.is_object() && message.contains("key") && message["key"].is_string() &&
                             message.contains("cmd") && message["cmd"].is_string();
    if (!well_formed || message["key"].get<std::string>() != runtime->page_key) {
      // No answer at all: the reply is kept until the page goes away.
      runtime->unanswered[binding.label].push_back(webkit_script_message_reply_ref(reply));
      return TRUE;
    }
    JSCContext* context = jsc_value_get_context(value);
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    std::weak_ptr<Runtime> weak = runtime;
    InvokeResolver resolver([weak, reply, context](bool ok, std::string json_text) {
      auto finish = [reply, context, ok, json_text = std::move(json_text)] {
        send_reply(reply, context, ok, json_text);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      };
      auto alive = weak.lock();
      if (!alive || !App(alive).run_on_loop(finish)) {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      }
    });
    handle_call(runtime, binding.label, message, std::move(resolver));
    return TRUE;
  });
}

}  // namespace

std::string make_page_channel_key() {
  unsigned char bytes[24];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += digits[b >> 4];
    key += digits[b & 0xf];
  }
  return key;
}

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          WebKitUserContentManager* content) {
  if (const auto& scripts = runtime->context.page_interface_scripts) {
    bool first = true;
    for (std::string_view script : *scripts) {
      if (!script.empty()) add_user_script(content, first ? wrap_core_script(script, runtime->page_key) : wrap_script(script));
      first = false;
    }
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name, nullptr);
  auto* binding = new ChannelBinding{runtime, label};
  g_signal_connect_data(content, "script-message-with-reply-received::trellis", G_CALLBACK(on_message), binding,
                        [](gpointer p, GClosure*) { delete static_cast<ChannelBinding*>(p); }, G_CONNECT_DEFAULT);
}

void page_channel_page_changed(Runtime& runtime, const std::string& label) {
  runtime.listeners.erase(label);
  if (auto window = runtime.windows.find(label); window != runtime.windows.end()) {
    const char* uri = webkit_web_view_get_uri(window->second.view);
    window->second.page_is_local =
        uri != nullptr &&
        melvo_context::is_local_page(uri, runtime.context.settings.build.front_end_url, registered_schemes(runtime));
  }
  if (auto it = runtime.unanswered.find(label); it != runtime.unanswered.end()) {
    for (WebKitScriptMessageReply* reply : it->second) webkit_script_message_reply_unref(reply);
    runtime.unanswered.erase(it);
  }
}

void deliver_event(Runtime& runtime, const std::string& event, const std::string& payload_json,
                   const std::string* only_label) {
  for (auto& [label, events] : runtime.listeners) {
    if (only_label != nullptr && label != *only_label) continue;
    auto ids = events.find(event);
    if (ids == events.end() || ids->second.empty()) continue;
    auto window = runtime.windows.find(label);
    if (window == runtime.windows.end()) continue;
    std::string script = "window.__TRELLIS_DELIVER__&&window.__TRELLIS_DELIVER__(";
    script += json(ids->second).dump() + "," + json(event).dump() + "," + payload_json + ")";
    webkit_web_view_evaluate_javascript(window->second.view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace trellis::detail

namespace trellis {

std::expected<void, Error> App::emit(std::string_view event, std::string payload_json) const {
  if (!detail::is_valid_event_name(event)) {
    return std::unexpected(Error{"only alphanumeric, '-', '/', ':', '_' permitted for event names"});
  }
  // The payload becomes part of a script: it must be JSON and nothing else.
  if (!nlohmann::json::accept(payload_json)) return std::unexpected(Error{"the event payload is not JSON"});
  auto runtime = runtime_;
  return run_on_loop([runtime, name = std::string(event), payload = std::move(payload_json)] {
    detail::deliver_event(*runtime, name, payload);
  });
}

}  // namespace trellis
