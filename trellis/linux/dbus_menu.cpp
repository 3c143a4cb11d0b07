/*
 * Exports a tray menu over D-Bus as a flat list: the root has id 0 and each item has its position
 * plus one as its id. Calls arrive through a static vtable whose user data is the DbusMenu and are
 * answered inside the runtime's callback edge. Clicks are collected there and handed to the event
 * handler only after the reply. Label changes are batched: announce_text records the id, sends at
 * once when no timer runs, and a 50 ms timer then sends whatever changed meanwhile, compared
 * against the labels last announced. export_on must come before any announcement, and withdraw
 * undoes it.
 */
#include "trellis/linux/dbus_menu.hpp"

#include <set>
#include <vector>

#include "trellis/app/callback_edge.hpp"
#include "trellis/tray/menu_item_state.hpp"

namespace trellis::detail {

namespace {

constexpr const char* interface_xml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

constexpr const char* interface_name = "com.canonical.dbusmenu";

// Short enough that nobody sees the menu lag behind the page.
constexpr guint quiet_ms = 50;

GDBusInterfaceInfo* interface_info() {
  // Parsed once on first use and kept for the life of the process; interfaces[0] is the one
  // interface the XML declares.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
  return node->interfaces[0];
}

// In a dbusmenu label one underscore marks the access key; ours are plain.
std::string label_of(const std::string& text) {
  std::string label;
  for (char c : text) {
    // Doubling each underscore makes it literal, so "my_file" goes out as "my__file" and shows
    // with its underscore.
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

// An empty list of names asks for every property.
using Wanted = std::set<std::string>;

Wanted wanted_from(const gchar* const* names) {
  Wanted wanted;
  // A null array and an empty array both give the empty set, which means every property.
  for (auto* name = names; name != nullptr && *name != nullptr; ++name) wanted.insert(*name);
  return wanted;
}

void add_property(GVariantBuilder* builder, const Wanted& wanted, const char* name, GVariant* value) {
  if (wanted.empty() || wanted.contains(name)) {
    g_variant_builder_add(builder, "{sv}", name, value);
  } else {
    // A value left out is still floating; sinking and then dropping it frees it rather than
    // leaking it.
    g_variant_unref(g_variant_ref_sink(value));
  }
}

// Builds an item's properties as the host reads them: the label with underscores doubled, enabled
// as the item has it, and visible always true.
GVariant* item_properties(const MenuItem& item, const Wanted& wanted) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  add_property(&builder, wanted, "label", g_variant_new_string(label_of(item.text()).c_str()));
  add_property(&builder, wanted, "enabled", g_variant_new_boolean(item.enabled() ? TRUE : FALSE));
  add_property(&builder, wanted, "visible", g_variant_new_boolean(TRUE));
  return g_variant_builder_end(&builder);
}

// The root's only property tells the host that its children form a submenu.
GVariant* root_properties(const Wanted& wanted) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  add_property(&builder, wanted, "children-display", g_variant_new_string("submenu"));
  return g_variant_builder_end(&builder);
}

// The "@" formats take the given variants as they are, and floating ones are consumed by the new
// tuple.
GVariant* node(int id, GVariant* properties, GVariant* children) {
  return g_variant_new("(i@a{sv}@av)", id, properties, children);
}

GVariant* no_children() { return g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0); }

void unknown_id(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                        "no menu item has the id %d", id);
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* menu = static_cast<DbusMenu*>(data);
  menu->handle_call(method, parameters, invocation);
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                          gpointer data) {
  return static_cast<DbusMenu*>(data)->property(name);
}

// There is no set-property handler, so a host cannot write any of the properties.
const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};

}  // namespace

// Gives each item's state a listener that announces that item's id, matching item(): the position
// plus one. The listener holds only a weak pointer, so a change that comes after the menu is gone
// does nothing.
std::shared_ptr<DbusMenu> DbusMenu::create(std::shared_ptr<Runtime> runtime, Menu menu, MenuEventHandler on_event) {
  std::shared_ptr<DbusMenu> self(new DbusMenu(std::move(runtime), std::move(menu), std::move(on_event)));
  std::weak_ptr<DbusMenu> weak = self;
  const auto& items = self->menu_.items();
  for (std::size_t at = 0; at < items.size(); ++at) {
    const int id = static_cast<int>(at) + 1;
    items[at].state()->on_change.push_back([weak, id](const MenuItemState&) {
      if (auto exported = weak.lock()) exported->announce_text(id);
    });
  }
  return self;
}

// The timer and the registration both hold this as raw user data, so withdrawing here ends them
// together with the object.
DbusMenu::~DbusMenu() { withdraw(); }

void DbusMenu::withdraw() {
  // Removing the timer first keeps a pending tick from reaching this object after it is gone.
  if (quiet_ != 0) g_source_remove(quiet_);
  quiet_ = 0;
  changed_.clear();
  if (connection_ == nullptr) return;
  g_dbus_connection_unregister_object(connection_, registration_);
  g_object_unref(connection_);
  connection_ = nullptr;
  registration_ = 0;
}

std::expected<void, std::string> DbusMenu::export_on(GDBusConnection* connection, const std::string& path) {
  if (connection_ != nullptr) return std::unexpected(std::string("the menu is exported already"));
  GError* error = nullptr;
  const guint id =
      g_dbus_connection_register_object(connection, path.c_str(), interface_info(), &vtable, this, nullptr, &error);
  // A zero id means the registration failed and error is set.
  if (id == 0) {
    std::string text = error->message;
    g_error_free(error);
    return std::unexpected(std::move(text));
  }
  // Holds its own reference to the connection until withdraw drops it.
  connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
  path_ = path;
  registration_ = id;
  // A host reads the whole menu when the item appears.
  announced_.clear();
  // These labels count as sent, so later announcements go out only for labels that differ from
  // them.
  for (int at = 1; item(at) != nullptr; ++at) announced_[at] = label_of(item(at)->text());
  return {};
}

const MenuItem* DbusMenu::item(int id) const {
  const auto& items = menu_.items();
  // Id 0, the root, and ids outside the list give null; with three items only 1 to 3 are found.
  if (id < 1 || static_cast<std::size_t>(id) > items.size()) return nullptr;
  return &items[static_cast<std::size_t>(id) - 1];
}

GVariant* DbusMenu::property(const char* name) const {
  const std::string_view which = name;
  if (which == "Version") return g_variant_new_uint32(3);
  if (which == "TextDirection") return g_variant_new_string("ltr");
  if (which == "Status") return g_variant_new_string("normal");
  if (which == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  return nullptr;
}

void DbusMenu::announce_text(int id) {
  // Before export, or for an id with no item, nothing is recorded.
  if (connection_ == nullptr || item(id) == nullptr) return;
  changed_.insert(id);
  // While a timer runs, the change waits for its next tick.
  if (quiet_ != 0) return;
  // When nothing differs from what was announced, no timer starts, and the next change again goes
  // out at once.
  if (!send_changes()) return;
  quiet_ = g_timeout_add(
      quiet_ms,
      [](gpointer data) -> gboolean {
        auto* menu = static_cast<DbusMenu*>(data);
        // Whatever changed meanwhile goes out now, and the next moment waits.
        if (menu->send_changes()) return G_SOURCE_CONTINUE;
        // A tick that sent nothing ends the timer, so the next change is sent immediately instead
        // of waiting.
        menu->quiet_ = 0;
        return G_SOURCE_REMOVE;
      },
      this);
}

bool DbusMenu::send_changes() {
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  bool any = false;
  for (int id : changed_) {
    std::string label = label_of(item(id)->text());
    // Changed and changed back: the host already shows it.
    if (announced_[id] == label) continue;
    // Only the label is sent, since the announcements carry nothing else.
    g_variant_builder_add(&updated, "(i@a{sv})", id, item_properties(*item(id), Wanted{"label"}));
    announced_[id] = std::move(label);
    any = true;
  }
  changed_.clear();
  if (!any) {
    // No signal goes out, so the unfinished builder has to be freed here.
    g_variant_builder_clear(&updated);
    return false;
  }
  // The list of removed properties is always empty, and with no destination the signal reaches
  // every listener.
  g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), interface_name, "ItemsPropertiesUpdated",
                                g_variant_new("(@a(ia{sv})@a(ias))", g_variant_builder_end(&updated),
                                              g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)),
                                nullptr);
  // A true result keeps the timer running for another quiet period.
  return true;
}

void DbusMenu::handle_call(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  std::vector<std::string> clicked;
  // The body answers every call itself and returns true. Clicks are only collected into clicked,
  // never handled inside this edge.
  const bool handled = at_callback_edge(*runtime_, false, [&] {
    const std::string_view name = method;
    if (name == "GetLayout") {
      gint32 parent = 0;
      gint32 depth = 0;
      gchar** names = nullptr;
      g_variant_get(parameters, "(ii^as)", &parent, &depth, &names);
      const Wanted wanted = wanted_from(names);
      g_strfreev(names);
      GVariant* layout = nullptr;
      // Asked for the root, it returns the root with every item as a childless child unless depth
      // is 0. Depth -1 and any positive depth give the same single level.
      if (parent == 0) {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (depth != 0) {
          for (int id = 1; item(id) != nullptr; ++id) {
            g_variant_builder_add(&children, "v", node(id, item_properties(*item(id), wanted), no_children()));
          }
        }
        layout = node(0, root_properties(wanted), g_variant_builder_end(&children));
      } else if (const MenuItem* found = item(parent)) {
        layout = node(parent, item_properties(*found, wanted), no_children());
      } else {
        unknown_id(invocation, parent);
        return true;
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", revision_, layout));
    } else if (name == "GetGroupProperties") {
      GVariant* ids = nullptr;
      gchar** names = nullptr;
      g_variant_get(parameters, "(@ai^as)", &ids, &names);
      const Wanted wanted = wanted_from(names);
      g_strfreev(names);
      gsize count = 0;
      // The pointer points into ids, so the ids are copied into the vector before ids is released.
      const auto* asked = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
      std::vector<int> wanted_ids(asked, asked + count);
      g_variant_unref(ids);
      // No ids asks for every item.
      if (wanted_ids.empty()) {
        for (int id = 1; item(id) != nullptr; ++id) wanted_ids.push_back(id);
      }
      GVariantBuilder found;
      g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
      // Ids that match no item are left out of the answer without an error.
      for (int id : wanted_ids) {
        if (id == 0) {
          g_variant_builder_add(&found, "(i@a{sv})", id, root_properties(wanted));
        } else if (const MenuItem* entry = item(id)) {
          g_variant_builder_add(&found, "(i@a{sv})", id, item_properties(*entry, wanted));
        }
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&found)));
    } else if (name == "GetProperty") {
      gint32 id = 0;
      const gchar* property = nullptr;
      g_variant_get(parameters, "(i&s)", &id, &property);
      // Asking with the empty set builds every property, so the lookup below can find any of them.
      GVariant* all = id == 0 ? root_properties({}) : item(id) != nullptr ? item_properties(*item(id), {}) : nullptr;
      if (all == nullptr) {
        unknown_id(invocation, id);
        return true;
      }
      // Sinking takes ownership of the floating result, so the unref after the lookup frees it.
      g_variant_ref_sink(all);
      GVariant* value = g_variant_lookup_value(all, property, nullptr);
      g_variant_unref(all);
      if (value == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "menu item %d has no property %s", id, property);
      } else {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
      }
    } else if (name == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* event_data = nullptr;
      guint32 timestamp = 0;
      g_variant_get(parameters, "(i&svu)", &id, &event, &event_data, &timestamp);
      // The event's data is not used and is released at once.
      g_variant_unref(event_data);
      const MenuItem* target = item(id);
      // Id 0, the root, is accepted but has no action.
      if (target == nullptr && id != 0) {
        unknown_id(invocation, id);
        return true;
      }
      // Events on disabled items, and events other than "clicked", are acknowledged with no
      // effect.
      if (target != nullptr && target->enabled() && std::string_view(event) == "clicked") clicked.push_back(target->id());
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(parameters, "(a(isvu))", &events);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 id = 0;
      const gchar* event = nullptr;
      GVariant* event_data = nullptr;
      guint32 timestamp = 0;
      // Unlike Event, an unknown id does not fail the whole call; it is listed in idErrors and the
      // other events still count.
      while (g_variant_iter_next(events, "(i&svu)", &id, &event, &event_data, &timestamp)) {
        const MenuItem* target = item(id);
        if (target == nullptr && id != 0) {
          g_variant_builder_add(&errors, "i", id);
        } else if (target != nullptr && target->enabled() && std::string_view(event) == "clicked") {
          clicked.push_back(target->id());
        }
        g_variant_unref(event_data);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    } else if (name == "AboutToShow") {
      gint32 id = 0;
      g_variant_get(parameters, "(i)", &id);
      if (id != 0 && item(id) == nullptr) {
        unknown_id(invocation, id);
        return true;
      }
      // The items change only through announced text changes.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
      GVariant* ids = nullptr;
      g_variant_get(parameters, "(@ai)", &ids);
      gsize count = 0;
      const auto* asked = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      for (gsize at = 0; at < count; ++at) {
        if (asked[at] != 0 && item(asked[at]) == nullptr) g_variant_builder_add(&errors, "i", asked[at]);
      }
      g_variant_unref(ids);
      // No item ever needs an update, so the first list is always empty and only unknown ids are
      // reported.
      g_dbus_method_invocation_return_value(
          invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                    g_variant_builder_end(&errors)));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "no method %s", method);
    }
    return true;
  });
  // When the edge does not run the body, the call still gets an error reply rather than being left
  // unanswered.
  if (!handled) {
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                  "the application is ending");
    return;
  }
  // The host has its answer before the handler acts, which may end the
  // program.
  for (const auto& id : clicked) {
    // Without a handler the collected clicks are dropped.
    if (!on_event_) break;
    // Each click runs in its own callback edge, in the order the host sent them.
    at_callback_edge(*runtime_, [&] { on_event_(App(runtime_), MenuEvent{id}); });
  }
}

}  // namespace trellis::detail
