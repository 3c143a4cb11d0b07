#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), for the pages'
// notifications of every Linux backend. Without a bus or a service nothing
// is shown and nothing fails. Event-loop thread only.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/icon_image.hpp"

namespace trellis::detail {

struct NotificationPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit, straight alpha, rows top to bottom
};

NotificationPicture notification_picture(const melvo_context::IconImage& image);

struct DesktopNotification {
  std::string title;
  std::string body;
  std::optional<NotificationPicture> picture;
};

struct NotificationHandlers {
  std::function<void()> activated;  // the user clicked it (its default action)
  std::function<void()> closed;     // it went away: dismissed, expired or replaced
};

class DesktopNotifications {
 public:
  // app_name and app_id name the program to the service (app_id is also its
  // icon's and desktop entry's name).
  DesktopNotifications(std::string app_name, std::string app_id);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  using Id = std::uint64_t;
  Id show(DesktopNotification notification, NotificationHandlers handlers);
  // Takes it off the desktop; its handlers are not called any more.
  void close(Id id);

  // For the D-Bus callbacks.
  void shown(Id id, std::uint32_t server_id);
  void not_shown(Id id);
  void action_invoked(std::uint32_t server_id, const std::string& action);
  void server_closed(std::uint32_t server_id);

 private:
  struct Entry {
    NotificationHandlers handlers;
    std::uint32_t server_id = 0;  // 0 until the service has answered
    bool close_when_shown = false;
  };
  GDBusConnection* connection();
  void close_on_server(std::uint32_t server_id);
  std::map<Id, Entry>::iterator find_server_id(std::uint32_t server_id);

  std::string app_name_;
  std::string app_id_;
  GDBusConnection* connection_ = nullptr;
  bool connection_tried_ = false;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  Id next_id_ = 1;
  std::map<Id, Entry> entries_;
  // Lets the answers of calls still under way find out that this is gone.
  std::shared_ptr<DesktopNotifications*> self_;
};

}  // namespace trellis::detail
