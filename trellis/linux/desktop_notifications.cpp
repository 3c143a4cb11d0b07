/*
 * Shows the pages' notifications by calling the freedesktop notification service over a
 * session-bus connection of its own, and tracks each one in entries_ from show until it is closed.
 * show charges the page's budget, connects when needed, makes room among that page's
 * notifications, and then either sends at once or queues in unsent_ until the GetCapabilities
 * answer says whether the body may carry markup. Call replies come back through free callbacks
 * holding a weak pointer to self_, so answers that arrive after destruction are dropped. Signal
 * callbacks get the raw this and are removed in let_go_of_connection. When the service changes or
 * the bus goes, entries are forgotten and their closed handlers run.
 */
#include "trellis/linux/desktop_notifications.hpp"

#include <chrono>
#include <cstring>

#include "trellis/notifications/notification_text.hpp"

namespace trellis::detail {

namespace {

using namespace std::chrono_literals;

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";

// A page may show this many at once, then one a second; past this many of
// its own on the desktop a new one takes the place of its oldest.
constexpr std::size_t burst = 10;
constexpr auto interval = 1s;
constexpr std::size_t most_shown = 3;

// The connection is authenticated as a client and registered with the message bus, so it can call
// the service and receive its signals.
constexpr auto connection_flags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// Travels as a Notify call's user data and is freed by on_notify_reply. owner expires when the
// DesktopNotifications is destroyed, so a late answer then does nothing.
struct PendingShow {
  std::weak_ptr<DesktopNotifications*> owner;
  DesktopNotifications::Id id;
};

// query lets capabilities drop the answer to a GetCapabilities call that a later call has
// superseded.
struct PendingCapabilities {
  std::weak_ptr<DesktopNotifications*> owner;
  unsigned query;
};

// A failed Notify removes the entry and runs its closed handler. A success records the service's
// id for the entry. The unique_ptr frees the PendingShow on every path.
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

// A failed call counts as no markup, so queued notifications are still sent, as plain text. Of the
// listed capabilities, only body-markup is looked at.
void on_capabilities_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCapabilities> pending(static_cast<PendingCapabilities*>(data));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  bool reads_markup = false;
  if (reply != nullptr) {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name)) {
      if (std::strcmp(name, "body-markup") == 0) reads_markup = true;
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  if (auto owner = pending->owner.lock()) (*owner)->capabilities(pending->query, reads_markup);
}

void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  // Signals whose body has another shape are ignored rather than read.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 server_id = 0;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &server_id, &action);
  static_cast<DesktopNotifications*>(data)->action_invoked(server_id, action);
}

void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer data) {
  // The close reason is not looked at: a dismissal, an expiry or a replacement all reach the same
  // closed handler.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
  guint32 server_id = 0;
  guint32 reason = 0;
  g_variant_get(parameters, "(uu)", &server_id, &reason);
  static_cast<DesktopNotifications*>(data)->server_closed(server_id);
}

// Another service took the name, or the service ended.
void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                      gpointer data) {
  static_cast<DesktopNotifications*>(data)->service_changed();
}

// The lost connection is dropped here. The next show connects again through connection().
void on_bus_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  static_cast<DesktopNotifications*>(data)->bus_closed();
}

// Packs the picture as an image-data hint: width, height, row stride, has-alpha, 8 bits per
// sample, 4 channels, then the bytes. For example, a 2x2 picture has a stride of 8 and 16 bytes.
GVariant* picture_hint(const NotificationPicture& picture) {
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, picture.rgba.data(), picture.rgba.size(), 1);
  return g_variant_new("(iiibii@ay)", picture.width, picture.height, picture.width * 4, TRUE, 8, 4, bytes);
}

// Only pictures of at most 4096 pixels a side, whose byte count is exactly width*height*4, are
// sent; any other is left out and the notification goes without it. The product is computed in
// size_t: for example, 100x50 needs 20000 bytes.
bool picture_fits(const NotificationPicture& picture) {
  return picture.width > 0 && picture.height > 0 && picture.width <= 4096 && picture.height <= 4096 &&
         picture.rgba.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
}

}  // namespace

NotificationPicture notification_picture(const melvo_context::IconImage& image) {
  return {static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
          std::vector<std::uint8_t>(image.pixels.begin(), image.pixels.end())};
}

// self_ is the only strong owner of the pointer that pending calls watch through their weak
// copies.
DesktopNotifications::DesktopNotifications(std::string app_name, std::string app_id)
    : app_name_(std::move(app_name)),
      app_id_(std::move(app_id)),
      budget_(burst, interval),
      self_(std::make_shared<DesktopNotifications*>(this)) {}

DesktopNotifications::~DesktopNotifications() {
  // Reset first, so that any reply still under way finds its owner gone and is dropped.
  self_.reset();
  if (connection_ == nullptr) return;
  // Closings asked for last reach the service before the process may end.
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  let_go_of_connection();
}

// Removes every handler and subscription that carries this before dropping the connection
// reference. After this, connection() makes a new connection.
void DesktopNotifications::let_go_of_connection() {
  g_signal_handler_disconnect(connection_, closed_handler_);
  g_dbus_connection_signal_unsubscribe(connection_, action_subscription_);
  g_dbus_connection_signal_unsubscribe(connection_, closed_subscription_);
  g_dbus_connection_signal_unsubscribe(connection_, owner_subscription_);
  g_object_unref(connection_);
  connection_ = nullptr;
}

// Returns nullptr when there is no session bus address or connecting fails. show then shows
// nothing.
GDBusConnection* DesktopNotifications::connection() {
  if (connection_ != nullptr) return connection_;
  // Resolved once: a bus that comes back comes back where it was, and an
  // address that launches a bus is not launched again and again.
  if (!address_) {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A failed lookup is stored as well, so later calls return nullptr without asking again.
    address_ = address != nullptr ? address : "";
    g_free(address);
  }
  if (address_->empty()) return nullptr;
  // Tried again at each notification while the bus is away.
  connection_ = g_dbus_connection_new_for_address_sync(address_->c_str(), connection_flags, nullptr, nullptr, nullptr);
  if (connection_ == nullptr) return nullptr;
  // Each callback gets the raw this, which is why let_go_of_connection must remove them all before
  // the object or the connection goes.
  closed_handler_ = g_signal_connect(connection_, "closed", G_CALLBACK(on_bus_closed), this);
  action_subscription_ = g_dbus_connection_signal_subscribe(connection_, service, interface, "ActionInvoked",
                                                            object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            on_action_invoked, this, nullptr);
  closed_subscription_ = g_dbus_connection_signal_subscribe(connection_, service, interface, "NotificationClosed",
                                                            object_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_closed,
                                                            this, nullptr);
  // Filtered on the service's name, so service_changed hears when the service is replaced or ends.
  owner_subscription_ = g_dbus_connection_signal_subscribe(
      connection_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      service, G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, this, nullptr);
  ask_capabilities();
  return connection_;
}

// Setting markup back to unknown makes show queue new notifications. Numbering the query makes
// capabilities ignore answers to earlier queries.
void DesktopNotifications::ask_capabilities() {
  markup_ = Markup::unknown;
  g_dbus_connection_call(connection_, service, object_path, interface, "GetCapabilities", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_capabilities_reply,
                         new PendingCapabilities{self_, ++capabilities_query_});
}

// Answers to superseded queries, or answers that arrive after the bus closed, are dropped. The
// queue is taken whole and emptied, then sent in the order it was filled.
void DesktopNotifications::capabilities(unsigned query, bool reads_markup) {
  if (query != capabilities_query_ || connection_ == nullptr) return;
  markup_ = reads_markup ? Markup::read : Markup::plain;
  auto unsent = std::move(unsent_);
  unsent_.clear();
  for (auto& waiting : unsent) send(std::move(waiting));
}

std::optional<DesktopNotifications::Id> DesktopNotifications::show(DesktopNotification notification,
                                                                   NotificationHandlers handlers) {
  // The budget is charged before connecting, so a notification refused for want of a bus has still
  // used it.
  if (!budget_.take(notification.source, NotificationBudget::Clock::now())) return std::nullopt;
  if (connection() == nullptr) return std::nullopt;
  // Ids start at 1 and are never reused, so 0 can never name a notification.
  const Id id = next_id_++;
  // Made room for first: the closed handler of the one that goes may show
  // nothing new, but it may close others.
  const std::uint32_t replaces = make_room(notification.source);
  entries_.emplace(id, Entry{std::move(handlers), notification.source});
  Unsent unsent{id, std::move(notification), replaces};
  if (markup_ == Markup::unknown) {
    unsent_.push_back(std::move(unsent));
  } else {
    send(std::move(unsent));
  }
  return id;
}

// Counts the page's entries that are not already on their way out. At most_shown or more, the
// oldest one (the lowest id, since entries_ is ordered by id) is let go. Its server id comes back
// as Notify's replaces value, or 0. For example, with ids 1, 2 and 3 shown, the fourth replaces 1.
std::uint32_t DesktopNotifications::make_room(const std::string& source) {
  std::size_t count = 0;
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.source != source || it->second.close_when_shown) continue;
    if (oldest == entries_.end()) oldest = it;
    ++count;
  }
  if (count < most_shown) return 0;
  // The handler is moved out first so that it runs after entries_ is already updated.
  auto closed = std::move(oldest->second.handlers.closed);
  std::uint32_t replaces = oldest->second.server_id;
  if (replaces == 0) {
    // Not shown yet: it goes as soon as it is.
    oldest->second.close_when_shown = true;
    oldest->second.handlers = {};
  } else {
    entries_.erase(oldest);
  }
  if (closed) closed();
  return replaces;
}

void DesktopNotifications::send(Unsent unsent) {
  auto entry = entries_.find(unsent.id);
  // Nothing is sent for an id that is no longer in entries_.
  if (entry == entries_.end()) return;
  if (entry->second.close_when_shown) {
    // Closed before it was sent.
    entries_.erase(entry);
    return;
  }
  const auto& notification = unsent.notification;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The default action is what a click on the notification does.
  g_variant_builder_add(&actions, "s", "default");
  // Actions go as key and label pairs; this empty string is the label of the default action.
  g_variant_builder_add(&actions, "s", "");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(app_id_.c_str()));
  if (notification.picture && picture_fits(*notification.picture)) {
    g_variant_builder_add(&hints, "{sv}", "image-data", picture_hint(*notification.picture));
  }
  // The body is prepared for markup only when the service listed body-markup.
  const std::string summary = notification_summary(notification.title);
  const std::string body = notification_body(notification.body, markup_ == Markup::read);
  // The fields are app_name, replaces, app_icon (the app id), summary, body, actions, hints and an
  // expire timeout. The timeout of -1 leaves expiry to the service.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name_.c_str(), unsent.replaces, app_id_.c_str(),
                                       summary.c_str(), body.c_str(), &actions, &hints, -1);
  g_dbus_connection_call(connection_, service, object_path, interface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notify_reply, new PendingShow{self_, unsent.id});
}

void DesktopNotifications::close(Id id) {
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  // The service has not answered yet: the entry is flagged so that shown or send drops it, and its
  // handlers are cleared so none of them fires.
  if (entry->second.server_id == 0) {
    entry->second.close_when_shown = true;
    entry->second.handlers = {};
    return;
  }
  const std::uint32_t server_id = entry->second.server_id;
  entries_.erase(entry);
  close_on_server(server_id);
}

// No reply is awaited, and without a connection nothing is sent.
void DesktopNotifications::close_on_server(std::uint32_t server_id) {
  if (connection_ == nullptr) return;
  g_dbus_connection_call(connection_, service, object_path, interface, "CloseNotification",
                         g_variant_new("(u)", server_id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                         nullptr);
}

void DesktopNotifications::shown(Id id, std::uint32_t server_id) {
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  // The entry was closed while its Notify was under way, so it is taken off the desktop as soon as
  // its id is known.
  if (entry->second.close_when_shown) {
    entries_.erase(entry);
    close_on_server(server_id);
    return;
  }
  entry->second.server_id = server_id;
}

void DesktopNotifications::not_shown(Id id) {
  auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  auto closed = std::move(entry->second.handlers.closed);
  entries_.erase(entry);
  if (closed) closed();
}

std::map<DesktopNotifications::Id, DesktopNotifications::Entry>::iterator DesktopNotifications::find_server_id(
    std::uint32_t server_id) {
  // Linear search; 0 never matches, since it marks an entry the service has not answered.
  if (server_id == 0) return entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.server_id == server_id) return it;
  }
  return entries_.end();
}

void DesktopNotifications::action_invoked(std::uint32_t server_id, const std::string& action) {
  // Only the default action, a click, reaches the page.
  if (action != "default") return;
  auto entry = find_server_id(server_id);
  if (entry == entries_.end()) return;
  // A copy: the handler may close the notification.
  auto activated = entry->second.handlers.activated;
  if (activated) activated();
}

void DesktopNotifications::server_closed(std::uint32_t server_id) {
  auto entry = find_server_id(server_id);
  // An unknown id is ignored. This covers the NotificationClosed that follows this object's own
  // CloseNotification, since close erased that entry first.
  if (entry == entries_.end()) return;
  auto closed = std::move(entry->second.handlers.closed);
  entries_.erase(entry);
  if (closed) closed();
}

void DesktopNotifications::service_changed() {
  if (connection_ == nullptr) return;
  // What the service before had shown went with it; what is under way or
  // waits goes to the one there now, once it says what it reads.
  forget_shown();
  ask_capabilities();
}

// Drops the connection and everything pending. Queued notifications are discarded, and every
// entry, shown or not, has its closed handler run.
void DesktopNotifications::bus_closed() {
  if (connection_ == nullptr) return;
  let_go_of_connection();
  markup_ = Markup::unknown;
  unsent_.clear();
  forget(entries_);
}

void DesktopNotifications::forget_shown() {
  std::map<Id, Entry> gone;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Only entries the service had answered are forgotten. Those still waiting on Notify stay.
    if (it->second.server_id != 0) {
      gone.insert(entries_.extract(it++));
    } else {
      ++it;
    }
  }
  forget(gone);
}

void DesktopNotifications::forget(std::map<Id, Entry>& gone) {
  // Out of entries_ before any handler runs: a handler may close others.
  auto taken = std::move(gone);
  gone.clear();
  for (auto& [id, entry] : taken) {
    if (entry.handlers.closed) entry.handlers.closed();
  }
}

}  // namespace trellis::detail
