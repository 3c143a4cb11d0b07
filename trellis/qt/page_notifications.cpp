/*
 * Installs a notification presenter on a profile that turns each web notification into a desktop
 * notification. window_of picks the window label by origin, picture_of turns the icon into RGBA
 * bytes, and notifications_of creates the desktop notification service on the engine the first
 * time it is needed. The engine's notification object is shared by the activation handler and the
 * close handler. It is deleted later, once the last of them lets it go. A desktop notification
 * that cannot be shown closes the page's notification at once.
 */
#include "trellis/qt/page_notifications.hpp"

#include <QImage>
#include <QPointer>
#include <QWebEngineNotification>

#include "trellis/app/bring_window_forward.hpp"
#include "trellis/app/callback_edge.hpp"
#include "trellis/qt/engine.hpp"
#include "trellis/qt/web_page.hpp"

namespace trellis::detail {

namespace {

DesktopNotifications& notifications_of(Runtime& runtime) {
  auto& engine = engine_of(runtime);
  // The service is created once per engine and then reused. It is named by app_name when that is
  // set, and by app_id otherwise.
  if (!engine.notifications) {
    const auto& settings = runtime.context.settings;
    engine.notifications =
        std::make_unique<DesktopNotifications>(settings.app_name.value_or(settings.app_id), settings.app_id);
  }
  return *engine.notifications;
}

// The engine does not say which page shows it: the first window of the
// profile whose page is of the notification's origin, else the profile's
// first window.
std::string window_of(Runtime& runtime, QWebEngineProfile* profile, const QUrl& origin) {
  std::string fallback;
  // The result depends on the order in which the engine's window map is walked. Windows without a
  // page, or with a page of another profile, are skipped. If no window qualifies, the result is
  // empty.
  for (const auto& [label, state] : engine_of(runtime).windows) {
    if (state.page == nullptr || state.page->profile() != profile) continue;
    // Path, query and fragment are removed from both sides, so a page deep inside a site matches
    // the notification's bare origin.
    if (state.page->url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) ==
        origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)) {
      return label;
    }
    if (fallback.empty()) fallback = label;
  }
  return fallback;
}

std::optional<NotificationPicture> picture_of(const QImage& icon, const Runtime& runtime) {
  if (!icon.isNull()) {
    // After conversion every pixel is 4 bytes. Only width × 4 bytes are copied from each scan
    // line, row by row.
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    NotificationPicture picture{rgba.width(), rgba.height(), {}};
    picture.rgba.reserve(static_cast<std::size_t>(rgba.width()) * static_cast<std::size_t>(rgba.height()) * 4);
    for (int y = 0; y < rgba.height(); ++y) {
      const auto* row = rgba.constScanLine(y);
      picture.rgba.insert(picture.rgba.end(), row, row + static_cast<std::ptrdiff_t>(rgba.width()) * 4);
    }
    return picture;
  }
  // A notification without an icon falls back to the program's default window icon, and to no
  // picture when that is not set either.
  if (const auto& own = runtime.context.default_window_icon) return notification_picture(*own);
  return std::nullopt;
}

}  // namespace

void show_page_notifications(const std::shared_ptr<Runtime>& runtime, QWebEngineProfile* profile) {
  std::weak_ptr<Runtime> weak = runtime;
  profile->setNotificationPresenter([weak, profile](std::unique_ptr<QWebEngineNotification> taken) {
    auto alive = weak.lock();
    if (!alive) return;
    at_callback_edge(*alive, [&] {
      // Shared by the handlers; the engine's object goes with the last.
      std::shared_ptr<QWebEngineNotification> notification(taken.release(), [](QWebEngineNotification* n) {
        n->deleteLater();
      });
      const std::string label = window_of(*alive, profile, notification->origin());
      DesktopNotification shown{notification->title().toStdString(), notification->message().toStdString(),
                                picture_of(notification->icon(), *alive),
                                label.empty() ? notification->origin().toString().toStdString() : label};
      NotificationHandlers handlers;
      handlers.activated = [weak, label, notification] {
        auto owner = weak.lock();
        if (!owner) return;
        at_callback_edge(*owner, [&] {
          // The window is brought forward before the page hears the click.
          if (!label.empty()) bring_window_forward(Window(App(owner), label));
          notification->click();
        });
      };
      handlers.closed = [weak, notification] {
        auto owner = weak.lock();
        if (!owner) return;
        at_callback_edge(*owner, [&] { notification->close(); });
      };
      const auto shown_as = notifications_of(*alive).show(std::move(shown), std::move(handlers));
      if (!shown_as) {
        // The page hears that it is gone, and the engine lets it go.
        notification->close();
        return;
      }
      // The page closed it, or the engine replaced it.
      const auto id = *shown_as;
      // Using the notification as the context ends this connection when the object is destroyed.
      // The desktop notification is closed only while the service still exists.
      QObject::connect(notification.get(), &QWebEngineNotification::closed, notification.get(), [weak, id] {
        if (auto owner = weak.lock(); owner && engine_of(*owner).notifications) {
          engine_of(*owner).notifications->close(id);
        }
      });
      // The page hears that the notification is shown only after the desktop notification is up
      // and its close link is in place.
      notification->show();
    });
  });
}

}  // namespace trellis::detail
