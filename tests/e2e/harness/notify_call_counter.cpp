/*
 * Counts Notify calls on a session bus by opening a separate connection, asking the bus to make it
 * a monitor, and counting in a connection filter. The filter is installed before BecomeMonitor, so
 * no forwarded message reaches the connection unfiltered. count_ is atomic because the filter runs
 * on GDBus's worker thread while count() is read from the test's thread.
 */
#include "tests/e2e/harness/notify_call_counter.hpp"

#include <cstring>
#include <stdexcept>

namespace e2e {

NotifyCallCounter::NotifyCallCounter(const std::string& bus_address) {
  connection_ = g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (connection_ == nullptr) throw std::runtime_error("no session bus at " + bus_address);
  // Runs on GDBus's own thread: no main loop is needed to count.
  filter_ = g_dbus_connection_add_filter(connection_, filter, this, nullptr);
  const char* rules[] = {"type='method_call',interface='org.freedesktop.Notifications',member='Notify'", nullptr};
  GError* error = nullptr;
  // The match rule limits what the bus forwards to Notify calls, and the 0 is the flags argument.
  // After this call the connection only receives copies and makes no further calls.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
      "BecomeMonitor", g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  // A constructor that throws gets no destructor, so the filter and the connection are released
  // here before the exception leaves.
  if (reply == nullptr) {
    const std::string why = error->message;
    g_error_free(error);
    g_dbus_connection_remove_filter(connection_, filter_);
    g_object_unref(connection_);
    throw std::runtime_error("the bus refused a monitor: " + why);
  }
  g_variant_unref(reply);
}

NotifyCallCounter::~NotifyCallCounter() {
  g_dbus_connection_remove_filter(connection_, filter_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

// data is the counter passed to add_filter. Monitored traffic arrives as incoming method calls,
// which is what gets counted.
GDBusMessage* NotifyCallCounter::filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
  // Answers to the counter's own call go through.
  if (incoming == FALSE || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    return message;
  }
  const char* member = g_dbus_message_get_member(message);
  if (member != nullptr && std::strcmp(member, "Notify") == 0) static_cast<NotifyCallCounter*>(data)->count_++;
  // A monitor answers no call: none goes further.
  g_object_unref(message);
  // The filter owns the message it was given, so it drops its reference and returns nullptr, and
  // GDBus neither dispatches nor answers the copy.
  return nullptr;
}

}  // namespace e2e
