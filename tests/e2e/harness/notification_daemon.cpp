/*
 * Starts a notification daemon on a given session bus, with the same home environment the program
 * gets, and waits up to 15 s for org.freedesktop.Notifications to have an owner. It then reads and
 * drives the daemon over D-Bus through its control interface. Each question opens a connection of
 * its own, so a restarted bus causes no stale connection. A failed call yields -1, an empty list
 * or an exception carrying the daemon's log. The destructor signals the daemon's process group
 * with SIGTERM, then with SIGKILL if it has not exited after 5 s.
 */
#include "tests/e2e/harness/notification_daemon.hpp"

#include <gio/gio.h>
#include <signal.h>

#include <stdexcept>
#include <thread>

#include "tests/e2e/harness/melvo_app.hpp"

namespace e2e {

namespace {

using namespace std::chrono_literals;

// One object path serves both the standard notification interface and the control interface.
constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* control = "org.dunstproject.cmd0";

// A connection of its own for each question; nullptr when the bus is gone.
GDBusConnection* connect(const std::string& address) {
  // These flags make the connection authenticate and register with the bus like any client. Errors
  // are discarded, so failure shows only as nullptr.
  return g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// The reply, or nullptr. The name is never activated: the test starts the
// daemon itself.
GVariant* call(const std::string& address, const char* destination, const char* interface, const char* method,
               GVariant* parameters) {
  GDBusConnection* bus = connect(address);
  if (bus == nullptr) {
    // A floating parameters variant is otherwise consumed by the call; sinking and dropping it
    // here frees it.
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  // No reply type is checked here; each caller unpacks the reply itself. The timeout is 5000 ms.
  GVariant* reply = g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters, nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
  g_object_unref(bus);
  return reply;
}

// Asks the bus itself whether the notification name has an owner. Any failure counts as no owner,
// so the start loop keeps polling.
bool owned(const std::string& address) {
  GDBusConnection* bus = connect(address);
  if (bus == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  gboolean has_owner = FALSE;
  g_variant_get(reply, "(b)", &has_owner);
  g_variant_unref(reply);
  return has_owner != FALSE;
}

std::string text_member(GVariantDict* dict, const char* key) {
  const gchar* text = nullptr;
  // "&s" borrows the string from the dict, so it is copied before the dict is cleared. A missing
  // key or a value of another type gives an empty string.
  return g_variant_dict_lookup(dict, key, "&s", &text) ? std::string(text) : std::string();
}

}  // namespace

NotificationDaemon::NotificationDaemon(const std::string& display, const std::string& bus_address, const TempDir& home)
    : bus_address_(bus_address), log_path_(home.path() + "/dunst.log") {
  auto env = MelvoApp::environment(display, home);
  env["DBUS_SESSION_BUS_ADDRESS"] = bus_address;
  // The daemon's output goes to log_path_, so errors can quote it.
  daemon_ = spawn_process({"dunst"}, env, log_path_);
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (!owned(bus_address_)) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("dunst did not start: " + log());
    std::this_thread::sleep_for(50ms);
  }
}

NotificationDaemon::~NotificationDaemon() {
  ::kill(-daemon_, SIGTERM);
  if (!e2e::wait_for_exit(daemon_, 5s)) {
    ::kill(-daemon_, SIGKILL);
    e2e::wait_for_exit(daemon_, 5s);
  }
}

// Reads the control interface's displayedLength property. The reply is a boxed value, and anything
// other than a uint32 or a failed call gives -1.
int NotificationDaemon::displayed() const {
  GVariant* reply = call(bus_address_, "org.freedesktop.Notifications", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", control, "displayedLength"));
  if (reply == nullptr) return -1;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  const int count = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? static_cast<int>(g_variant_get_uint32(value)) : -1;
  g_variant_unref(value);
  g_variant_unref(reply);
  return count;
}

// Each history entry is a string-keyed dictionary; only appname, summary and body are taken. A
// failed call gives an empty list.
std::vector<ReceivedNotification> NotificationDaemon::history() const {
  std::vector<ReceivedNotification> out;
  GVariant* reply = call(bus_address_, "org.freedesktop.Notifications", control, "NotificationListHistory", nullptr);
  if (reply == nullptr) return out;
  GVariantIter* entries = nullptr;
  g_variant_get(reply, "(aa{sv})", &entries);
  GVariant* entry = nullptr;
  while ((entry = g_variant_iter_next_value(entries)) != nullptr) {
    GVariantDict dict;
    g_variant_dict_init(&dict, entry);
    out.push_back({text_member(&dict, "appname"), text_member(&dict, "summary"), text_member(&dict, "body")});
    g_variant_dict_clear(&dict);
    g_variant_unref(entry);
  }
  g_variant_iter_free(entries);
  g_variant_unref(reply);
  return out;
}

// Invokes action 0, then closes the last notification, in that order. Either step failing throws
// with the daemon's log.
void NotificationDaemon::click_newest() const {
  GVariant* reply =
      call(bus_address_, "org.freedesktop.Notifications", control, "NotificationAction", g_variant_new("(u)", 0u));
  if (reply == nullptr) throw std::runtime_error("dunst did not take the action: " + log());
  g_variant_unref(reply);
  reply = call(bus_address_, "org.freedesktop.Notifications", control, "NotificationCloseLast", nullptr);
  if (reply == nullptr) throw std::runtime_error("dunst did not close the notification: " + log());
  g_variant_unref(reply);
}

void NotificationDaemon::close_all() const {
  GVariant* reply = call(bus_address_, "org.freedesktop.Notifications", control, "NotificationCloseAll", nullptr);
  if (reply == nullptr) throw std::runtime_error("dunst did not close its notifications: " + log());
  g_variant_unref(reply);
}

// Read anew on each call, so it holds everything the daemon has written so far.
std::string NotificationDaemon::log() const { return read_file(log_path_); }

}  // namespace e2e
