#include "trellis/gtk/page_notifications.hpp"

#include "trellis/app/bring_window_forward.hpp"
#include "trellis/app/callback_edge.hpp"
#include "trellis/gtk/engine.hpp"

namespace trellis::detail {

namespace {

// WebKit hands a notification's title and body over as C strings, which
// end at the first NUL: in the page, before WebKit sees them, a NUL becomes
// U+FFFD, as the other engine's text does on its way out. The page can go
// around it only to cut its own text short.
constexpr const char* nul_free_notifications = R"js((() => {
  const Shown = window.Notification;
  if (typeof Shown !== "function") return;
  const text = String;
  const replaceAll = String.prototype.replaceAll;
  const apply = Reflect.apply;
  const create = Object.create;
  const fix = (value) => apply(replaceAll, text(value), ["\0", "\uFFFD"]);
  class Notification extends Shown {
    constructor(...args) {
      if (args.length > 0) args[0] = fix(args[0]);
      const options = args[1];
      if (options !== null && typeof options === "object" && options.body !== undefined) {
        args[1] = create(options, { body: { value: fix(options.body), enumerable: true } });
      }
      super(...args);
    }
  }
  window.Notification = Notification;
})();)js";

struct NotificationBinding {
  std::shared_ptr<Runtime> runtime;
  std::string label;
};

DesktopNotifications& notifications_of(Runtime& runtime) {
  auto& engine = *runtime.engine;
  if (!engine.notifications) {
    const auto& settings = runtime.context.settings;
    engine.notifications =
        std::make_unique<DesktopNotifications>(settings.app_name.value_or(settings.app_id), settings.app_id);
  }
  return *engine.notifications;
}

// The page closed it, or the engine replaced it.
void on_page_closed(WebKitNotification* notification, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  const auto id = static_cast<DesktopNotifications::Id>(
      reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(notification), "trellis-id")));
  if (runtime.engine->notifications) runtime.engine->notifications->close(id);
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  auto& binding = *static_cast<NotificationBinding*>(data);
  auto runtime = binding.runtime;
  return at_callback_edge(*runtime, TRUE, [&]() -> gboolean {
    DesktopNotification shown;
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    shown.title = title != nullptr ? title : "";
    shown.body = body != nullptr ? body : "";
    // WebKit does not hand over the page's icon: the notification shows the
    // program's.
    if (const auto& icon = runtime->context.default_window_icon) shown.picture = notification_picture(*icon);
    shown.source = binding.label;

    g_object_ref(notification);
    auto release = std::shared_ptr<WebKitNotification>(notification, g_object_unref);
    std::weak_ptr<Runtime> weak = runtime;
    NotificationHandlers handlers;
    handlers.activated = [weak, label = binding.label, release] {
      auto alive = weak.lock();
      if (!alive) return;
      at_callback_edge(*alive, [&] {
        bring_window_forward(Window(App(alive), label));
        webkit_notification_clicked(release.get());
      });
    };
    handlers.closed = [weak, release] {
      auto alive = weak.lock();
      if (!alive) return;
      // The page hears of it; our own closed handler finds nothing left to close.
      at_callback_edge(*alive, [&] { webkit_notification_close(release.get()); });
    };
    const auto shown_as = notifications_of(*runtime).show(std::move(shown), std::move(handlers));
    if (!shown_as) {
      // The page hears that it is gone, and the engine lets it go.
      webkit_notification_close(notification);
      return TRUE;
    }
    const auto id = *shown_as;
    g_object_set_data(G_OBJECT(notification), "trellis-id", reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(id)));
    g_signal_connect(notification, "closed", G_CALLBACK(on_page_closed), runtime.get());
    return TRUE;
  });
}

}  // namespace

void show_page_notifications(const std::shared_ptr<Runtime>& runtime, const std::string& label, WebKitWebView* view) {
  WebKitUserScript* script =
      webkit_user_script_new(nul_free_notifications, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
  g_signal_connect_data(view, "show-notification", G_CALLBACK(on_show_notification),
                        new NotificationBinding{runtime, label},
                        [](gpointer p, GClosure*) { delete static_cast<NotificationBinding*>(p); }, G_CONNECT_DEFAULT);
}

}  // namespace trellis::detail
