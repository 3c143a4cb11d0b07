#include "trellis/gtk/page_channel.hpp"

#include "trellis/callback_edge.hpp"
#include "trellis/page_channel.hpp"

namespace trellis::detail {

namespace {

constexpr const char* handler_name = "trellis";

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

// Sends the one answer of a call.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json_text) {
  const std::string envelope = reply_envelope(ok, json_text);
  JSCValue* value = jsc_value_new_string(context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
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
      // No answer at all: the reply is kept until the page goes away.
      engine.unanswered[binding.label].push_back(webkit_script_message_reply_ref(reply));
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
    const bool local = window->second.page_is_local;
    const char* uri = local ? nullptr : webkit_web_view_get_uri(window->second.view);
    handle_page_call(runtime, binding.label, local, uri != nullptr ? uri : "", std::move(*call), std::move(resolver));
    return TRUE;
  });
}

}  // namespace

void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          WebKitUserContentManager* content) {
  for (const auto& source : page_interface_sources(*runtime)) add_user_script(content, source);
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
  if (auto it = engine.unanswered.find(label); it != engine.unanswered.end()) {
    for (WebKitScriptMessageReply* reply : it->second) webkit_script_message_reply_unref(reply);
    engine.unanswered.erase(it);
  }
}

}  // namespace trellis::detail
