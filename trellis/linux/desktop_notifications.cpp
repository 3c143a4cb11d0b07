#include "trellis/linux/desktop_notifications.hpp"

namespace trellis::detail {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";

struct PendingShow {
  std::weak_ptr<DesktopNotifications*> owner;
  DesktopNotifications::Id id;
};

void on_notify_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  auto owner = pending->owner.lock();
  if (reply == nullptr) {
    g_error_free(error);
    if (owner) (*owner)->not_shown(pending->id);
    return;
  }
  guint32 server_id = 0;
  g_variant_get(reply, "(u)", &server_id);
  g_variant_unref(reply);
  if (owner) (*owner)->shown(pending->id, server_id);
}

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 server_id = 0;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &server_id, &action);
  static_cast<DesktopNotifications*>(data)->action_invoked(server_id, action);
}

void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
  guint32 server_id = 0;
  guint32 reason = 0;
  g_variant_get(parameters, "(uu)", &server_id, &reason);
  static_cast<DesktopNotifications*>(data)->server_closed(server_id);
}

GVariant* picture_hint(const NotificationPicture& picture) {
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, picture.rgba.data(), picture.rgba.size(), 1);
  return g_variant_new("(iiibii@ay)", picture.width, picture.height, picture.width * 4, TRUE, 8, 4, bytes);
}

bool picture_fits(const NotificationPicture& picture) {
  return picture.width > 0 && picture.height > 0 && picture.width <= 4096 && picture.height <= 4096 &&
         picture.rgba.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
}

}  // namespace

NotificationPicture notification_picture(const melvo_context::IconImage& image) {
  return {static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
          std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.end())};
}

DesktopNotifications::DesktopNotifications(std::string app_name, std::string app_id)
    : app_name_(std::move(app_name)), app_id_(std::move(app_id)), self_(std::make_shared<DesktopNotifications*>(this)) {}

DesktopNotifications::~DesktopNotifications() {
  self_.reset();
  if (connection_ == nullptr) return;
  g_dbus_connection_signal_unsubscribe(connection_, action_subscription_);
  g_dbus_connection_signal_unsubscribe(connection_, closed_subscription_);
  g_object_unref(connection_);
}

GDBusConnection* DesktopNotifications::connection() {
  if (connection_tried_) return connection_;
  connection_tried_ = true;
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection_ == nullptr) return nullptr;
  action_subscription_ = g_dbus_connection_signal_subscribe(connection_, service, interface, "ActionInvoked",
                                                            object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            on_action_invoked, this, nullptr);
  closed_subscription_ = g_dbus_connection_signal_subscribe(connection_, service, interface, "NotificationClosed",
                                                            object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_closed,
                                                            this, nullptr);
  return connection_;
}

DesktopNotifications::Id DesktopNotifications::show(DesktopNotification notification, NotificationHandlers handlers) {
  const Id id = next_id_++;
  GDBusConnection* bus = connection();
  if (bus == nullptr) return id;
  entries_.emplace(id, Entry{std::move(handlers)});

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The default action is what a click on the notification does.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id_.c_str()));
  if (notification.picture && picture_fits(*notification.picture)) {
    g_variant_builder_add(&hints, "{sv}", "image-data", picture_hint(*notification.picture));
  }
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, app_id_.c_str(),
                                       notification.title.c_str(), notification.body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(bus, service, object_path, interface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notify_reply, new PendingShow{self_, id});
  return id;
}

void DesktopNotifications::close(Id id) {
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  if (entry->second.server_id == 0) {
    entry->second.close_when_shown = true;
    entry->second.handlers = {};
    return;
  }
  const std::uint32_t server_id = entry->second.server_id;
  entries_.erase(entry);
  close_on_server(server_id);
}

void DesktopNotifications::close_on_server(std::uint32_t server_id) {
  if (connection_ == nullptr) return;
  g_dbus_connection_call(connection_, service, object_path, interface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                         nullptr);
}

void DesktopNotifications::shown(Id id, std::uint32_t server_id) {
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  if (entry->second.close_when_shown) {
    entries_.erase(entry);
    close_on_server(server_id);
    return;
  }
  entry->second.server_id = server_id;
}

void DesktopNotifications::not_shown(Id id) { entries_.erase(id); }

std::map<DesktopNotifications::Id, DesktopNotifications::Entry>::iterator DesktopNotifications::find_server_id(
    std::uint32_t server_id) {
  if (server_id == 0) return entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.server_id == server_id) return it;
  }
  return entries_.end();
}

void DesktopNotifications::action_invoked(std::uint32_t server_id, const std::string& action) {
  if (action != "default") return;
  auto entry = find_server_id(server_id);
  if (entry == entries_.end()) return;
  // A copy: the handler may close the notification.
  auto activated = entry->second.handlers.activated;
  if (activated) activated();
}

void DesktopNotifications::server_closed(std::uint32_t server_id) {
  auto entry = find_server_id(server_id);
  if (entry == entries_.end()) return;
  auto closed = std::move(entry->second.handlers.closed);
  entries_.erase(entry);
  if (closed) closed();
}

}  // namespace trellis::detail
