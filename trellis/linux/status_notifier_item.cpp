#include "trellis/linux/status_notifier_item.hpp"

#include "trellis/callback_edge.hpp"

namespace trellis::detail {

namespace {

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

GDBusInterfaceInfo* interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
  return node->interfaces[0];
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

GVariant* pixmaps(const std::optional<IconPixmap>& pixmap) {
  if (!pixmap) return no_pixmaps();
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap->argb.data(), pixmap->argb.size(), 1);
  GVariant* one = g_variant_new("(ii@ay)", pixmap->width, pixmap->height, bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                    GDBusMethodInvocation* invocation, gpointer) {
  // A left click (Activate) opens nothing; the host itself shows the menu on
  // a right click (ContextMenu); the other requests have nothing to act on.
  const std::string_view name = method;
  if (name == "Activate" || name == "SecondaryActivate" || name == "ContextMenu" || name == "Scroll") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
  }
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                          gpointer data) {
  auto* item = static_cast<StatusNotifierItem*>(data);
  return at_callback_edge(item->runtime(), static_cast<GVariant*>(nullptr), [&] { return item->property(name); });
}

const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};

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

GDBusConnection* connect_to_session_bus() {
  // A connection of the item's own, so that every item of the process has
  // its /StatusNotifierItem.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return nullptr;
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
  g_free(address);
  return connection;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(std::shared_ptr<Runtime> runtime, StatusNotifierLook look,
                                       std::shared_ptr<DbusMenu> menu)
    : runtime_(std::move(runtime)), look_(std::move(look)), menu_(std::move(menu)) {
  bus_name_ = "org.kde.StatusNotifierItem-" + look_.id;
}

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::start(std::shared_ptr<Runtime> runtime,
                                                              StatusNotifierLook look,
                                                              std::shared_ptr<DbusMenu> menu) {
  std::unique_ptr<StatusNotifierItem> item(new StatusNotifierItem(std::move(runtime), std::move(look), menu));
  GDBusConnection* connection = connect_to_session_bus();
  if (connection == nullptr) return item;

  item->registration_ = g_dbus_connection_register_object(connection, item_path, interface_info(), &vtable,
                                                          item.get(), nullptr, nullptr);
  if (item->registration_ == 0 || (menu && !menu->export_on(connection, menu_path))) {
    // Nothing else uses this fresh connection's paths; left half-exported
    // the host would show a broken item, so none at all.
    if (item->registration_ != 0) g_dbus_connection_unregister_object(connection, item->registration_);
    item->registration_ = 0;
    g_object_unref(connection);
    return item;
  }
  item->connection_ = connection;
  item->owner_ = g_bus_own_name_on_connection(connection, item->bus_name_.c_str(),
                                              G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name_acquired, nullptr,
                                              item.get(), nullptr);
  item->watch_ = g_bus_watch_name_on_connection(connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                on_watcher_appeared, on_watcher_vanished, item.get(), nullptr);
  return item;
}

StatusNotifierItem::~StatusNotifierItem() {
  if (connection_ == nullptr) return;
  g_bus_unwatch_name(watch_);
  g_bus_unown_name(owner_);
  g_dbus_connection_unregister_object(connection_, registration_);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

GVariant* StatusNotifierItem::property(const char* name) const {
  const std::string_view which = name;
  if (which == "Category") return g_variant_new_string("ApplicationStatus");
  if (which == "Id") return g_variant_new_string(look_.id.c_str());
  if (which == "Status") return g_variant_new_string("Active");
  if (which == "WindowId") return g_variant_new_int32(0);
  if (which == "Menu") return g_variant_new_object_path(menu_ ? menu_path : "/");
  if (which == "ItemIsMenu") return g_variant_new_boolean(look_.item_is_menu ? TRUE : FALSE);
  if (which == "IconPixmap") return pixmaps(look_.pixmap);
  if (which == "OverlayIconPixmap" || which == "AttentionIconPixmap") return no_pixmaps();
  if (which == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), "", "");
  // No title, no icon names, no theme path.
  return g_variant_new_string("");
}

void StatusNotifierItem::name_acquired() {
  name_owned_ = true;
  if (watcher_present_) register_with_watcher();
}

void StatusNotifierItem::watcher_appeared() {
  watcher_present_ = true;
  if (name_owned_) register_with_watcher();
}

void StatusNotifierItem::watcher_vanished() { watcher_present_ = false; }

void StatusNotifierItem::register_with_watcher() {
  // No answer is awaited: a watcher that refuses leaves the item unshown,
  // and a watcher that comes later is asked again.
  g_dbus_connection_call(connection_, watcher_name, "/StatusNotifierWatcher", watcher_name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace trellis::detail
