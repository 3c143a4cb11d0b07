/*
 * Serves org.kde.StatusNotifierWatcher on the test's bus from a thread with its own main loop. It
 * records which items register and which dbusmenu labels they send, and lets the test inspect and
 * drive those items. The constructor starts run(), which connects, exports the object, subscribes
 * to label updates and owns the name, then sets ready_ under mutex_. Callbacks append to
 * registrations_ and label_changes_ and notify changed_, which the wait_for methods block on.
 * look, menu, click, activate and on_bus make blocking calls from the test's thread on the same
 * connection through bus_, which is set only while the loop runs.
 */
#include "tests/e2e/harness/status_notifier_watcher.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace e2e {

// Lives on run()'s stack. Its context is pushed as the thread default, so the connection's
// callbacks run inside loop on the watcher's thread.
struct StatusNotifierWatcher::Bus {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
};

namespace {

// Parsed into node info in run(), and only its first interface is exported.
constexpr const char* watcher_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

constexpr int call_timeout_ms = 5000;

// Null or non-string values read as "", so a missing property becomes empty text.
std::string text_of(GVariant* value) {
  return value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr)
                                                                                 : "";
}

}  // namespace

// GDBus calls these on the watcher's thread, with data pointing at the StatusNotifierWatcher
// passed when registering.
struct WatcherCallbacks {
  static void method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifierWatcher*>(data);
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
      const gchar* service = nullptr;
      // "&s" borrows the string from parameters, so it is valid only during this call.
      g_variant_get(parameters, "(&s)", &service);
      // A service given as an object path lives on the caller's connection.
      const std::string name = service[0] == '/' ? sender : service;
      {
        std::lock_guard lock(self->mutex_);
        self->registrations_.push_back(name);
      }
      self->changed_.notify_all();
    }
    // Every method, RegisterStatusNotifierHost included, gets an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                GError**, gpointer data) {
    auto* self = static_cast<StatusNotifierWatcher*>(data);
    const std::string_view which = name;
    // These two are fixed answers. Any other property name falls through to the list of registered
    // names.
    if (which == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (which == "ProtocolVersion") return g_variant_new_int32(0);
    std::lock_guard lock(self->mutex_);
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    for (const auto& item : self->registrations_) g_variant_builder_add(&items, "s", item.c_str());
    return g_variant_builder_end(&items);
  }

  // Records each "label" found in ItemsPropertiesUpdated from any sender. The list of removed
  // properties is read and then ignored.
  static void properties_updated(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
    auto* self = static_cast<StatusNotifierWatcher*>(data);
    GVariantIter* updated = nullptr;
    GVariantIter* removed = nullptr;
    g_variant_get(parameters, "(a(ia{sv})a(ias))", &updated, &removed);
    gint32 id = 0;
    GVariant* properties = nullptr;
    // "@a{sv}" hands out a new reference to each item's properties, which is released at the end
    // of each round.
    while (g_variant_iter_next(updated, "(i@a{sv})", &id, &properties)) {
      GVariant* label = g_variant_lookup_value(properties, "label", G_VARIANT_TYPE_STRING);
      if (label != nullptr) {
        {
          std::lock_guard lock(self->mutex_);
          // Records the sender's unique name, the menu entry's id and its new label.
          self->label_changes_.push_back(LabelChange{sender, id, text_of(label)});
        }
        self->changed_.notify_all();
        g_variant_unref(label);
      }
      g_variant_unref(properties);
    }
    g_variant_iter_free(updated);
    g_variant_iter_free(removed);
  }
};

namespace {

// No set_property handler: every property in watcher_xml is read-only.
const GDBusInterfaceVTable watcher_vtable{WatcherCallbacks::method_call, WatcherCallbacks::get_property, nullptr, {}};

}  // namespace

StatusNotifierWatcher::StatusNotifierWatcher(const std::string& bus_address) {
  // bus_address is copied into the thread, since the constructor's argument may be gone while
  // run() still uses it.
  thread_ = std::thread([this, bus_address] { run(bus_address); });
  std::unique_lock lock(mutex_);
  // Blocks until run() reports ready or failed. Both are set under mutex_ and followed by
  // notify_all.
  changed_.wait(lock, [&] { return ready_ || !failure_.empty(); });
  if (!failure_.empty()) {
    // After reporting a failure, run() only releases its objects. The constructor joins it and
    // rethrows the message.
    lock.unlock();
    thread_.join();
    throw std::runtime_error(failure_);
  }
}

StatusNotifierWatcher::~StatusNotifierWatcher() {
  {
    std::lock_guard lock(mutex_);
    // bus_ is null before ready_ and after a failure, when no loop runs and join only waits for
    // cleanup. Quitting under the lock keeps run() from clearing bus_ between the check and the
    // quit.
    if (bus_ != nullptr) g_main_loop_quit(bus_->loop);
  }
  thread_.join();
}

void StatusNotifierWatcher::run(std::string address) {
  Bus bus;
  bus.context = g_main_context_new();
  // Pushed before the connection is made, so the connection's object and signal callbacks are
  // dispatched on this thread's loop.
  g_main_context_push_thread_default(bus.context);
  bus.loop = g_main_loop_new(bus.context, FALSE);
  GError* error = nullptr;
  const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  bus.connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
  guint registration = 0;
  if (bus.connection != nullptr) {
    registration = g_dbus_connection_register_object(bus.connection, "/StatusNotifierWatcher", node->interfaces[0],
                                                     &watcher_vtable, this, nullptr, &error);
  }
  // registration stays 0 when the connection failed too, so one branch reports both cases. "?"
  // stands in the message when no GError was set.
  if (registration == 0) {
    std::lock_guard lock(mutex_);
    failure_ = std::string("the watcher cannot serve: ") + (error != nullptr ? error->message : "?");
    changed_.notify_all();
  } else {
    // A null sender and path take the signal from any item.
    const guint signals = g_dbus_connection_signal_subscribe(
        bus.connection, nullptr, "com.canonical.dbusmenu", "ItemsPropertiesUpdated", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, WatcherCallbacks::properties_updated, this, nullptr);
    // Owning the name synchronously makes the watcher visible before the
    // constructor returns.
    GVariant* owned = g_dbus_connection_call_sync(
        bus.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, nullptr);
    if (owned != nullptr) g_variant_unref(owned);
    {
      std::lock_guard lock(mutex_);
      // bus_ points at this stack object and is valid only until it is cleared after the loop
      // returns.
      bus_ = &bus;
      ready_ = true;
    }
    changed_.notify_all();
    // Blocks until the destructor quits the loop.
    g_main_loop_run(bus.loop);
    {
      std::lock_guard lock(mutex_);
      bus_ = nullptr;
    }
    g_dbus_connection_signal_unsubscribe(bus.connection, signals);
    g_dbus_connection_unregister_object(bus.connection, registration);
  }
  if (error != nullptr) g_error_free(error);
  if (bus.connection != nullptr) {
    // Closing drops the name: to the items, the watcher has gone.
    g_dbus_connection_close_sync(bus.connection, nullptr, nullptr);
    g_object_unref(bus.connection);
  }
  g_dbus_node_info_unref(node);
  g_main_loop_unref(bus.loop);
  // Popped only after the loop is released, undoing the push at the start.
  g_main_context_pop_thread_default(bus.context);
  g_main_context_unref(bus.context);
}

std::optional<std::string> StatusNotifierWatcher::wait_for_registration(std::chrono::milliseconds timeout,
                                                                        std::size_t index) {
  std::unique_lock lock(mutex_);
  // index counts from the first registration ever, so index 1 waits for the second one. Returns
  // nothing on time-out, otherwise a copy.
  if (!changed_.wait_for(lock, timeout, [&] { return registrations_.size() > index; })) return std::nullopt;
  return registrations_[index];
}

// A copy taken under the lock, safe to read while callbacks keep appending.
std::vector<std::string> StatusNotifierWatcher::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

std::optional<LabelChange> StatusNotifierWatcher::wait_for_label_change(std::chrono::milliseconds timeout,
                                                                        std::size_t index) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return label_changes_.size() > index; })) return std::nullopt;
  return label_changes_[index];
}

std::vector<LabelChange> StatusNotifierWatcher::label_changes() const {
  std::lock_guard lock(mutex_);
  return label_changes_;
}

namespace {

// One call on the bus, from the test's thread; the error's text on failure.
GVariant* call(GDBusConnection* connection, const std::string& item, const char* path, const char* interface,
               const char* method, GVariant* parameters, std::string* failure) {
  // Blocks for up to call_timeout_ms. On failure the result is null and failure holds the error's
  // message.
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(connection, item.c_str(), path, interface, method, parameters,
                                                 nullptr, G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
  if (answer == nullptr) {
    *failure = error->message;
    g_error_free(error);
  }
  return answer;
}

}  // namespace

// One GetAll reads every item property. A failed call adds a non-fatal gtest failure and returns
// the default look. Missing or wrongly typed properties keep their defaults.
TrayItemLook StatusNotifierWatcher::look(const std::string& item) {
  TrayItemLook look;
  std::string failure;
  GVariant* answer = call(bus_->connection, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                          g_variant_new("(s)", "org.kde.StatusNotifierItem"), &failure);
  if (answer == nullptr) {
    ADD_FAILURE() << "GetAll on " << item << ": " << failure;
    return look;
  }
  // The reply is (a{sv}); child 0 is the property dictionary.
  GVariant* all = g_variant_get_child_value(answer, 0);
  auto text = [&](const char* name) {
    GVariant* value = g_variant_lookup_value(all, name, nullptr);
    std::string result = text_of(value);
    if (value != nullptr) g_variant_unref(value);
    return result;
  };
  look.id = text("Id");
  look.title = text("Title");
  look.status = text("Status");
  look.category = text("Category");
  if (GVariant* value = g_variant_lookup_value(all, "ItemIsMenu", G_VARIANT_TYPE_BOOLEAN)) {
    look.item_is_menu = g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
  }
  if (GVariant* value = g_variant_lookup_value(all, "Menu", G_VARIANT_TYPE_OBJECT_PATH)) {
    look.menu_path = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
  }
  if (GVariant* value = g_variant_lookup_value(all, "IconPixmap", G_VARIANT_TYPE("a(iiay)"))) {
    // Only the first pixmap is copied; icon_count says how many sizes were sent.
    look.icon_count = g_variant_n_children(value);
    if (look.icon_count > 0) {
      GVariant* bytes = nullptr;
      g_variant_get_child(value, 0, "(ii@ay)", &look.icon_width, &look.icon_height, &bytes);
      gsize size = 0;
      // Element size 1 copies the pixel data byte for byte, as sent.
      const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
      look.icon_argb.assign(data, data + size);
      g_variant_unref(bytes);
    }
    g_variant_unref(value);
  }
  if (GVariant* value = g_variant_lookup_value(all, "ToolTip", G_VARIANT_TYPE("(sa(iiay)ss)"))) {
    const gchar* title = nullptr;
    const gchar* body = nullptr;
    // The icon name and pixmaps are skipped with nullptr. The borrowed strings are copied before
    // value is released.
    g_variant_get(value, "(&sa(iiay)&s&s)", nullptr, nullptr, &title, &body);
    look.tooltip_title = title;
    look.tooltip_text = body;
    g_variant_unref(value);
  }
  g_variant_unref(all);
  g_variant_unref(answer);
  return look;
}

std::vector<TrayMenuEntry> StatusNotifierWatcher::menu(const std::string& item) {
  std::vector<TrayMenuEntry> entries;
  // The menu path is read again from the item with a GetAll each time.
  const std::string path = look(item).menu_path;
  std::string failure;
  // Parent 0 is the root, depth -1 asks for every level, and an empty list asks for all
  // properties. Only the root's direct children become entries.
  GVariant* answer = call(bus_->connection, item, path.c_str(), "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), &failure);
  if (answer == nullptr) {
    ADD_FAILURE() << "GetLayout on " << item << path << ": " << failure;
    return entries;
  }
  guint32 revision = 0;
  GVariant* root = nullptr;
  // The layout revision is read but not used.
  g_variant_get(answer, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize at = 0; at < g_variant_n_children(children); ++at) {
    GVariant* boxed = g_variant_get_child_value(children, at);
    // Each child arrives boxed in a variant (av) and is unboxed here.
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* properties = nullptr;
    TrayMenuEntry entry;
    // nullptr skips each child's own children.
    g_variant_get(child, "(i@a{sv}av)", &entry.id, &properties, nullptr);
    gboolean flag = TRUE;
    const gchar* label = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &label)) entry.label = label;
    // Absent properties take dbusmenu's defaults.
    entry.enabled = g_variant_lookup(properties, "enabled", "b", &flag) ? flag != FALSE : true;
    entry.visible = g_variant_lookup(properties, "visible", "b", &flag) ? flag != FALSE : true;
    entries.push_back(entry);
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  g_variant_unref(answer);
  return entries;
}

// Sends a "clicked" event with int32 0 as data and timestamp 0 to menu entry id. Returns the error
// text, or nothing on success.
std::optional<std::string> StatusNotifierWatcher::click(const std::string& item, std::int32_t id) {
  const std::string path = look(item).menu_path;
  std::string failure;
  GVariant* answer = call(bus_->connection, item, path.c_str(), "com.canonical.dbusmenu", "Event",
                          g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), &failure);
  if (answer == nullptr) return failure;
  g_variant_unref(answer);
  return std::nullopt;
}

std::optional<std::string> StatusNotifierWatcher::activate(const std::string& item) {
  std::string failure;
  // Asks the item for its activation with (10, 10) as the position.
  GVariant* answer = call(bus_->connection, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                          g_variant_new("(ii)", 10, 10), &failure);
  if (answer == nullptr) return failure;
  g_variant_unref(answer);
  return std::nullopt;
}

// Asks the bus whether any connection owns name. A failed call adds a non-fatal gtest failure and
// also returns false.
bool StatusNotifierWatcher::on_bus(const std::string& name) {
  std::string failure;
  GVariant* answer = call(bus_->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", g_variant_new("(s)", name.c_str()), &failure);
  if (answer == nullptr) {
    ADD_FAILURE() << "NameHasOwner " << name << ": " << failure;
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(answer, "(b)", &owned);
  g_variant_unref(answer);
  return owned != FALSE;
}

}  // namespace e2e
