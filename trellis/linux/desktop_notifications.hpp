#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), for the pages'
// notifications of every Linux backend. Without a bus or a service nothing
// is shown and nothing fails. The connection is the notifications' own: a
// session bus that goes away does not end the program (as the shared one
// would), and the next notification connects again. Event-loop thread only.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/icon_image.hpp"
#include "trellis/notifications/notification_budget.hpp"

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
  // The page it comes from: each page has its own budget and its own few on
  // the desktop.
  std::string source;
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
  // Nothing when it is not shown: no bus, or its page has shown too many of
  // late. Its closed handler may be called before this returns: a page's
  // oldest notification makes room for the new one.
  std::optional<Id> show(DesktopNotification notification, NotificationHandlers handlers);
  // Takes it off the desktop; its handlers are not called any more.
  void close(Id id);

  // For the D-Bus callbacks.
  void shown(Id id, std::uint32_t server_id);
  void not_shown(Id id);
  void action_invoked(std::uint32_t server_id, const std::string& action);
  void server_closed(std::uint32_t server_id);
  void capabilities(unsigned query, bool reads_markup);
  void service_changed();
  void bus_closed();

 private:
  struct Entry {
    NotificationHandlers handlers;
    std::string source;
    std::uint32_t server_id = 0;  // 0 until the service has answered
    bool close_when_shown = false;
  };
  // Waits for the service's capabilities, which say how to write the body.
  struct Unsent {
    Id id;
    DesktopNotification notification;
    std::uint32_t replaces = 0;
  };
  enum class Markup { unknown, plain, read };

  GDBusConnection* connection();
  void let_go_of_connection();
  void ask_capabilities();
  void send(Unsent unsent);
  void close_on_server(std::uint32_t server_id);
  // Notifications of a lost service or bus are gone from the desktop: their
  // pages hear so.
  void forget_shown();
  void forget(std::map<Id, Entry>& gone);
  std::uint32_t make_room(const std::string& source);
  std::map<Id, Entry>::iterator find_server_id(std::uint32_t server_id);

  std::string app_name_;
  std::string app_id_;
  std::optional<std::string> address_;  // resolved once
  GDBusConnection* connection_ = nullptr;
  gulong closed_handler_ = 0;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  guint owner_subscription_ = 0;
  Markup markup_ = Markup::unknown;
  unsigned capabilities_query_ = 0;
  std::vector<Unsent> unsent_;
  NotificationBudget budget_;
  Id next_id_ = 1;
  std::map<Id, Entry> entries_;
  // Lets the answers of calls still under way find out that this is gone.
  std::shared_ptr<DesktopNotifications*> self_;
};

}  // namespace trellis::detail
