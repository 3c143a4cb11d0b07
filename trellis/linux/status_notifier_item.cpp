/*
 * Publishes a tray item on the session bus under the StatusNotifierItem interface, on a connection
 * of its own. start resolves the bus address once and connects. attach registers the object and
 * the menu, claims a per-item bus name and watches for the watcher. register_with_watcher runs
 * once the name is owned and the watcher is present. GDBus callbacks hold the raw item pointer and
 * enter its members through at_callback_edge. When the bus closes, detach drops everything and
 * connect_again retries with a doubling delay until attach succeeds.
 */
#include "trellis/linux/status_notifier_item.hpp"

#include <algorithm>

#include "trellis/app/callback_edge.hpp"

namespace trellis::detail {

namespace {

// Introspection data for the exported object; the vtable below answers method calls and property
// reads, and it sets no property because all of them are read-only.
constexpr const char* interface_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";

// Parsed once into a function-local static that is never freed; the XML holds one interface, hence
// index 0.
GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
  return node->interfaces[0];
}

// An empty a(iiay) array, used for every pixmap property that has no image.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// One (width, height, bytes) entry holding the ARGB data; with no pixmap, an empty array.
GVariant* pixmaps(const std::optional<IconPixmap>& pixmap) {
  if (!pixmap) return no_pixmaps();
  // Element size 1: each byte of argb is one array element.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap->argb.data(), pixmap->argb.size(), 1);
  GVariant* one = g_variant_new("(ii@ay)", pixmap->width, pixmap->height, bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer) {
  // A left click (Activate) opens nothing; the host itself shows the menu on
  // a right click (ContextMenu); the other requests have nothing to act on.
  const std::string_view name = method;
  // These four methods are accepted and answered with an empty reply, without acting.
  if (name == "Activate" || name == "SecondaryActivate" || name == "ContextMenu" || name == "Scroll") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    // Any other name fails with UnknownMethod.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
  }
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                          gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  // Runs property() inside at_callback_edge on the item's runtime, as every GDBus callback here
  // does.
  return at_callback_edge(item->runtime(), static_cast<GVariant*>(nullptr), [&] { return item->property(name); });
}

// There is no set_property entry, because every property is read-only.
const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};

// Each bus-name callback forwards to the matching member inside at_callback_edge.
void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  at_callback_edge(item->runtime(), [&] { item->name_acquired(); });
}

void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  at_callback_edge(item->runtime(), [&] { item->watcher_appeared(); });
}

void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  at_callback_edge(item->runtime(), [&] { item->watcher_vanished(); });
}

// The connection is made from an address rather than by g_bus_get, so it must authenticate and
// register itself with the bus explicitly.
constexpr auto connection_flags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
// After the bus went away: the first try, and the longest wait between two.
constexpr guint first_retry_ms = 200;
// retry_later doubles the wait from the first value up to this cap.
constexpr guint longest_retry_ms = 3000;

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  at_callback_edge(item->runtime(), [&] { item->bus_closed(); });
}

// One-shot: retry_later adds a fresh timeout each time.
gboolean on_retry(gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  at_callback_edge(item->runtime(), [&] { item->connect_again(); });
  return G_SOURCE_REMOVE;
}

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
  // Cancelled: the item is gone.
  if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  // Any other error leaves connection null, which reconnected takes as a failed try and answers by
  // scheduling another.
  if (error != nullptr) g_error_free(error);
  auto* item = static_cast<StatusNotifierItem*>(data);
  at_callback_edge(item->runtime(), [&] { item->reconnected(connection); });
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(std::shared_ptr<Runtime> runtime, StatusNotifierLook look,
                                       std::shared_ptr<DbusMenu> menu)
    : runtime_(std::move(runtime)), look_(std::move(look)), menu_(std::move(menu)) {
  // Per-item name: id "tray" gives "org.kde.StatusNotifierItem-tray".
  bus_name_ = "org.kde.StatusNotifierItem-" + look_.id;
}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::start(std::shared_ptr<Runtime> runtime,
                                                              StatusNotifierLook look,
                                                              std::shared_ptr<DbusMenu> menu) {
  // The item is held on the heap because GLib sources and callbacks keep its address as user data,
  // so it must not move.
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(std::move(runtime), std::move(look), menu));
  // Resolved once: a bus that comes back comes back where it was, and an
  // address that launches a bus is not launched again and again.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // With no session bus address the item stays unconnected and never retries.
  if (address == nullptr) return item;
  item->address_ = address;
  g_free(address);
  // A connection of the item's own, so that every item of the process has
  // its /StatusNotifierItem.
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(item->address_.c_str(), connection_flags, nullptr, nullptr, nullptr);
  if (connection == nullptr) {
    // A failed first connection enters the same retry path as a lost bus.
    item->retry_later();
  } else if (!item->attach(connection)) {
    // When attach fails, this connection is dropped and no retry is scheduled.
    g_object_unref(connection);
  }
  return item;
}

StatusNotifierItem::~StatusNotifierItem() {
  if (retry_ != 0) g_source_remove(retry_);
  if (connecting_ != nullptr) {
    // The cancellable is cancelled before its unref, so on_connected sees CANCELLED and returns
    // without touching the freed item.
    g_cancellable_cancel(connecting_);
    g_object_unref(connecting_);
  }
  if (connection_ == nullptr) return;
  // An extra reference keeps the connection usable after detach drops the item's reference.
  GDBusConnection* connection = G_DBUS_CONNECTION(g_object_ref(connection_));
  detach();
  // The last answers and the release of the name reach the bus before the
  // process may end.
  g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
}

bool StatusNotifierItem::attach(GDBusConnection* connection) {
  // On success the item keeps the caller's connection reference; on failure the caller still owns
  // it.
  registration_ = g_dbus_connection_register_object(connection, item_path, interface_info(), &vtable, this, nullptr,
                                                    nullptr);
  if (registration_ == 0 || (menu_ && !menu_->export_on(connection, menu_path))) {
    // Nothing else uses this fresh connection's paths; left half-exported
    // the host would show a broken item, so none at all.
    if (registration_ != 0) g_dbus_connection_unregister_object(connection, registration_);
    registration_ = 0;
    return false;
  }
  connection_ = connection;
  closed_handler_ = g_signal_connect(connection, "closed", G_CALLBACK(on_closed), this);
  // DO_NOT_QUEUE: if another owner holds the name, this request is not queued, and with no lost
  // handler the item simply never registers.
  owner_ = g_bus_own_name_on_connection(connection, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                        on_name_acquired, nullptr, this, nullptr);
  watch_ = g_bus_watch_name_on_connection(connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                          on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return true;
}

// Undoes attach and resets every handle and flag to its empty value, so a later attach starts from
// nothing.
void StatusNotifierItem::detach() {
  g_signal_handler_disconnect(connection_, closed_handler_);
  g_bus_unwatch_name(watch_);
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(connection_, registration_);
  if (menu_) menu_->withdraw();
  g_object_unref(connection_);
  connection_ = nullptr;
  closed_handler_ = 0;
  watch_ = 0;
  owner_ = 0;
  registration_ = 0;
  name_owned_ = false;
  watcher_present_ = false;
}

void StatusNotifierItem::bus_closed() {
  // Already detached: there is nothing to undo or retry.
  if (connection_ == nullptr) return;
  detach();
  // Reset so that the first reconnection waits first_retry_ms.
  retry_delay_ms_ = 0;
  retry_later();
}

void StatusNotifierItem::retry_later() {
  // A delay of 0 gives 200, then 400, 800 and 1600; 3200 is capped to 3000, which then repeats.
  retry_delay_ms_ = retry_delay_ms_ == 0 ? first_retry_ms : std::min(retry_delay_ms_ * 2, longest_retry_ms);
  retry_ = g_timeout_add(retry_delay_ms_, on_retry, this);
}

void StatusNotifierItem::connect_again() {
  retry_ = 0;
  // Each attempt gets a fresh cancellable, which the destructor cancels if the attempt is still
  // pending.
  connecting_ = g_cancellable_new();
  g_dbus_connection_new_for_address(address_.c_str(), connection_flags, nullptr, connecting_, on_connected, this);
}

void StatusNotifierItem::reconnected(GDBusConnection* connection) {
  // The attempt is over, so its cancellable is released before acting on the result.
  g_object_unref(connecting_);
  connecting_ = nullptr;
  if (connection == nullptr) {
    retry_later();
  } else if (!attach(connection)) {
    g_object_unref(connection);
  } else {
    // The backoff resets after a successful attach.
    retry_delay_ms_ = 0;
  }
}

GVariant* StatusNotifierItem::property(const char* name) const {
  const std::string_view which = name;
  // Fixed answers: category ApplicationStatus, status Active and window 0.
  if (which == "Category") return g_variant_new_string("ApplicationStatus");
  if (which == "Id") return g_variant_new_string(look_.id.c_str());
  if (which == "Status") return g_variant_new_string("Active");
  if (which == "WindowId") return g_variant_new_int32(0);
  // The menu path is given only when a DbusMenu was supplied, and "/" otherwise.
  if (which == "Menu") return g_variant_new_object_path(menu_ ? menu_path : "/");
  if (which == "ItemIsMenu") return g_variant_new_boolean(look_.item_is_menu ? TRUE : FALSE);
  if (which == "IconPixmap") return pixmaps(look_.pixmap);
  if (which == "OverlayIconPixmap" || which == "AttentionIconPixmap") return no_pixmaps();
  // An empty tool tip: no icon name, no images, and an empty title and text.
  if (which == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), "", "");
  // No title, no icon names, no theme path.
  return g_variant_new_string("");
}

// Registration needs both the owned name and a present watcher, and whichever arrives second
// triggers it.
void StatusNotifierItem::name_acquired() {
  name_owned_ = true;
  if (watcher_present_) register_with_watcher();
}

void StatusNotifierItem::watcher_appeared() {
  watcher_present_ = true;
  if (name_owned_) register_with_watcher();
}

// Name ownership stays, so a watcher that reappears triggers registration again.
void StatusNotifierItem::watcher_vanished() { watcher_present_ = false; }

void StatusNotifierItem::register_with_watcher() {
  // No answer is awaited: a watcher that refuses leaves the item unshown,
  // and a watcher that comes later is asked again.
  g_dbus_connection_call(connection_, watcher_name, "/StatusNotifierWatcher", watcher_name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace trellis::detail
