/*
 * Tests the tray icon against a private D-Bus session bus that GLib's test bus starts once for
 * this file. A Host connection plays the tray host: it calls the icon's StatusNotifierItem object
 * and its dbusmenu object at /MenuBar, and prints each answer as text. TrayFixture builds an icon
 * with three items on a LoopApp. Each test makes its blocking calls inside loop.run_while, so the
 * loop can answer them, and afterwards checks which item ids reached the menu handler through
 * picked. MenuSignals records the menu's signals, so that tests can count which text changes were
 * announced.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/loop_app.hpp"
#include "trellis/tray/menu.hpp"
#include "trellis/tray/menu_item.hpp"
#include "trellis/tray/tray_icon.hpp"

namespace {

using trellis_test::LoopApp;

// One private session bus for the tests of this file.
class PrivateSessionBus : public ::testing::Environment {
 public:
  // g_test_dbus_up starts a bus daemon and points the session address at it, so both the icon's
  // connection and the Host's reach this bus.
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);  // sets DBUS_SESSION_BUS_ADDRESS
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

 private:
  GTestDBus* bus_ = nullptr;
};

// gtest takes ownership of the environment; it runs SetUp before the first test and TearDown after
// the last.
[[maybe_unused]] const auto* const bus_environment = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// The tray host's side of the bus.
class Host {
 public:
  Host() {
    // The two flags make the connection authenticate as a client and register with the bus daemon,
    // which is needed to call other peers by name and to receive their signals.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    // A connection made from the address is the Host's own, not the process's shared session
    // connection, so closing it in the destructor affects no other user.
    connection_ = g_dbus_connection_new_for_address_sync(std::getenv("DBUS_SESSION_BUS_ADDRESS"), flags, nullptr,
                                                         nullptr, nullptr);
  }
  ~Host() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  GDBusConnection* connection() const { return connection_; }

  // The answer's text form, or "error: " and the D-Bus error's message.
  std::string call(const std::string& name, const char* path, const char* interface, const char* method,
                   GVariant* parameters) const {
    GError* error = nullptr;
    // The call blocks for up to 5000 ms while the icon answers on the loop thread, which is why
    // tests call from run_while's body. A floating parameters variant is consumed by the call, so
    // callers pass g_variant_new results without unreffing them.
    GVariant* answer = g_dbus_connection_call_sync(connection_, name.c_str(), path, interface, method, parameters,
                                                   nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // On failure, error is set; the text keeps the remote message, including the "GDBus.Error:"
    // name prefix that the tests compare against.
    if (answer == nullptr) {
      std::string text = std::string("error: ") + error->message;
      g_error_free(error);
      return text;
    }
    // Printing without type annotations still adds them where a value would be ambiguous, as in
    // the "@av []" and "uint32 3" that the tests expect.
    gchar* printed = g_variant_print(answer, FALSE);
    std::string text = printed;
    g_free(printed);
    g_variant_unref(answer);
    return text;
  }

  std::string menu(const std::string& name, const char* method, GVariant* parameters) const {
    return call(name, "/MenuBar", "com.canonical.dbusmenu", method, parameters);
  }

  // Reads one StatusNotifierItem property through Properties.Get; a successful answer prints as
  // "(<value>,)".
  std::string item_property(const std::string& name, const char* property) const {
    return call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", "org.kde.StatusNotifierItem", property));
  }

  // Asks the bus daemon whether the name is owned; any other answer, an error text included,
  // counts as false.
  bool has_owner(const std::string& name) const {
    return call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", name.c_str())) == "(true,)";
  }

  void wait_for_owner(const std::string& name) const {
    // Polls up to 200 times at 10 ms, about two seconds, and returns without failing if the name
    // never appears; the checks that follow then see error texts.
    for (int i = 0; i < 200 && !has_owner(name); ++i) g_usleep(10000);
  }

 private:
  GDBusConnection* connection_ = nullptr;
};

// An empty property-name list, which asks for every property.
GVariant* no_names() { return g_variant_new_strv(nullptr, 0); }

struct TrayFixture : ::testing::Test {
  trellis::MenuItem item(const std::string& id, const std::string& text, bool enabled = true) {
    auto made = trellis::MenuItem::create(loop.app, id, text, enabled);
    EXPECT_TRUE(made);
    return *made;
  }

  // A tray icon of three items: "goster", a text with underscores, and a
  // disabled one; its bus name.
  std::string build(trellis::TrayIconBuilder builder) {
    // The items take menu ids 1, 2 and 3 in this order, as the layout answers show, while id 0 is
    // the root.
    items = {item("goster", "Goster"), item("alt_cizgi", "A_b __"), item("kapali", "Kapali", false)};
    auto menu = trellis::Menu::with_items(loop.app, items);
    EXPECT_TRUE(menu);
    // The name is formed before the builder is moved into build: the fixed prefix, a dash, and the
    // builder's id.
    const std::string name = "org.kde.StatusNotifierItem-" + builder.id();
    // The handler must run on the loop thread, and it appends the clicked item's string id, so
    // picked is read only after run_while returns.
    auto built = std::move(builder.icon(icon).menu(*menu).on_menu_event(
                                [this](const trellis::App& app, const trellis::MenuEvent& event) {
                                  EXPECT_TRUE(app.on_loop_thread());
                                  picked.push_back(event.id);
                                }))
                     .build(loop.app);
    EXPECT_TRUE(built) << built.error().message;
    return name;
  }

  LoopApp loop;
  Host host;
  std::vector<trellis::MenuItem> items;
  std::vector<std::string> picked;
  // One pixel of half-transparent orange.
  const std::uint8_t pixel[4] = {0xe8, 0xa3, 0x17, 0x80};
  // icon views pixel through a span, so pixel must be declared before icon, since members are
  // initialized in declaration order.
  melvo_context::IconImage icon{std::span<const std::uint8_t>(pixel), 1, 1};
};

TEST_F(TrayFixture, TheItemShowsTheIconAndNothingElseAndEachIconHasItsOwnName) {
  trellis::TrayIconBuilder first;
  trellis::TrayIconBuilder second;
  // Process id, "-", a counter of the process.
  const std::string pid = std::to_string(getpid()) + "-";
  ASSERT_TRUE(first.id().starts_with(pid)) << first.id();
  // The second builder takes the next counter value, for example pid-7 and then pid-8.
  EXPECT_EQ(second.id(), pid + std::to_string(std::stoul(first.id().substr(pid.size())) + 1));
  // Turning off the menu on left click is what makes this icon report ItemIsMenu as false.
  const std::string without_left_click_menu = build(std::move(first.show_menu_on_left_click(false)));
  const std::string with_defaults = build(std::move(second));

  // The body's D-Bus calls block, so they are made while the loop turns and can answer them.
  loop.run_while([&] {
    host.wait_for_owner(without_left_click_menu);
    host.wait_for_owner(with_defaults);
    const auto& name = without_left_click_menu;
    EXPECT_EQ(host.item_property(name, "ItemIsMenu"), "(<false>,)");
    EXPECT_EQ(host.item_property(with_defaults, "ItemIsMenu"), "(<true>,)");
    // The prefix has no dash before "StatusNotifierItem-", so the text after the first dash is the
    // builder's id, pid-counter.
    EXPECT_EQ(host.item_property(name, "Id"), "(<'" + name.substr(name.find('-') + 1) + "'>,)");
    // The RGBA pixel comes back as a 1 by 1 pixmap with its alpha byte, 0x80, moved to the front.
    EXPECT_EQ(host.item_property(name, "IconPixmap"), "(<[(1, 1, [byte 0x80, 0xe8, 0xa3, 0x17])]>,)");
    EXPECT_EQ(host.item_property(name, "Menu"), "(<objectpath '/MenuBar'>,)");
    EXPECT_EQ(host.item_property(name, "Title"), "(<''>,)");
    // An empty tooltip is still a full tuple of icon name, pixmaps, title and text; its empty
    // a(iiay) array carries its type in the printed form.
    EXPECT_EQ(host.item_property(name, "ToolTip"), "(<('', @a(iiay) [], '', '')>,)");
    EXPECT_EQ(host.item_property(name, "Status"), "(<'Active'>,)");
    // Clicks on the icon itself get an empty reply, and, as checked after the loop, they pick no
    // menu item.
    for (const char* method : {"Activate", "ContextMenu", "SecondaryActivate"}) {
      EXPECT_EQ(host.call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
                          g_variant_new("(ii)", 5, 5)),
                "()");
    }
  });
  EXPECT_TRUE(picked.empty()) << "a click on the icon picked an item";
}

TEST_F(TrayFixture, TheMenuLayoutAndPropertiesAnswerEveryHostQuery) {
  const std::string name = build(trellis::TrayIconBuilder());
  loop.run_while([&] {
    host.wait_for_owner(name);
    // GetLayout takes a parent id, a depth and property names, and depth -1 asks for the whole
    // tree. The reply's first value is the layout revision, here 1.
    EXPECT_EQ(host.menu(name, "GetLayout", g_variant_new("(ii@as)", 0, -1, no_names())),
              "(1, (0, {'children-display': <'submenu'>}, "
              "[<(1, {'label': <'Goster'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
              "<(2, {'label': <'A__b ____'>, 'enabled': <true>, 'visible': <true>}, @av [])>, "
              "<(3, {'label': <'Kapali'>, 'enabled': <false>, 'visible': <true>}, @av [])>]))");
    const char* label_only[] = {"label"};
    // Depth 0 gives the root alone, and the root has no label, so its map is empty.
    EXPECT_EQ(host.menu(name, "GetLayout", g_variant_new("(ii@as)", 0, 0, g_variant_new_strv(label_only, 1))),
              "(1, (0, {}, []))");
    // Starting at item 2 returns only that item, filtered to its label.
    EXPECT_EQ(host.menu(name, "GetLayout", g_variant_new("(ii@as)", 2, -1, g_variant_new_strv(label_only, 1))),
              "(1, (2, {'label': <'A__b ____'>}, []))");
    EXPECT_EQ(host.menu(name, "GetLayout", g_variant_new("(ii@as)", 4, -1, no_names())),
              "error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: no menu item has the id 4");

    const gint32 none[] = {0};
    const gint32 some[] = {3, 9, 1};
    // An empty id list asks for every item, and the items are answered in id order.
    EXPECT_EQ(host.menu(name, "GetGroupProperties",
                        g_variant_new("(@ai@as)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, none, 0, 4),
                                      g_variant_new_strv(label_only, 1))),
              "([(1, {'label': <'Goster'>}), (2, {'label': <'A__b ____'>}), (3, {'label': <'Kapali'>})],)");
    // Ids are answered in the order asked, 3 before 1, and the unknown 9 is left out instead of
    // failing the call.
    EXPECT_EQ(host.menu(name, "GetGroupProperties",
                        g_variant_new("(@ai@as)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, some, 3, 4),
                                      g_variant_new_strv(label_only, 1))),
              "([(3, {'label': <'Kapali'>}), (1, {'label': <'Goster'>})],)");
    EXPECT_EQ(host.menu(name, "GetProperty", g_variant_new("(is)", 1, "label")), "(<'Goster'>,)");
    EXPECT_EQ(host.menu(name, "GetProperty", g_variant_new("(is)", 1, "icon-name")),
              "error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: menu item 1 has no property icon-name");
    // For the root, AboutToShow answers false, meaning no update is needed, while an unknown id
    // fails.
    EXPECT_EQ(host.menu(name, "AboutToShow", g_variant_new("(i)", 0)), "(false,)");
    EXPECT_EQ(host.menu(name, "AboutToShow", g_variant_new("(i)", 9)),
              "error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: no menu item has the id 9");
    // The reply is the ids that need an update, none here, and then the ids with no item, here 9.
    EXPECT_EQ(host.menu(name, "AboutToShowGroup",
                        g_variant_new("(@ai)", g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, some, 3, 4))),
              "([], [9])");
    // The menu object reports the dbusmenu protocol version, 3, as a uint32 property.
    EXPECT_EQ(host.call(name, "/MenuBar", "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", "com.canonical.dbusmenu", "Version")),
              "(<uint32 3>,)");
  });
}

TEST_F(TrayFixture, OnlyClicksOnEnabledItemsReachTheHandlerWithTheItemsId) {
  const std::string name = build(trellis::TrayIconBuilder());
  loop.run_while([&] {
    host.wait_for_owner(name);
    // Event takes an id, an event kind, data and a timestamp, and only a "clicked" on an enabled
    // item reaches the handler.
    auto event = [&](int id, const char* kind) {
      return host.menu(name, "Event", g_variant_new("(isvu)", id, kind, g_variant_new_int32(0), 0u));
    };
    EXPECT_EQ(event(1, "clicked"), "()");
    EXPECT_EQ(event(2, "hovered"), "()");
    EXPECT_EQ(event(3, "clicked"), "()");  // disabled
    // "opened" on the root is accepted and calls no handler.
    EXPECT_EQ(event(0, "opened"), "()");
    EXPECT_EQ(event(4, "clicked"),
              "error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: no menu item has the id 4");
    // EventGroup delivers 2 and then 1, and its reply lists the ids it found no item for, here
    // only 7.
    GVariantBuilder group;
    g_variant_builder_init(&group, G_VARIANT_TYPE("a(isvu)"));
    for (int id : {2, 7, 1}) g_variant_builder_add(&group, "(isvu)", id, "clicked", g_variant_new_int32(0), 0u);
    EXPECT_EQ(host.menu(name, "EventGroup", g_variant_new("(@a(isvu))", g_variant_builder_end(&group))), "([7],)");
  });
  // The list is 1 from Event, then 2 and 1 from EventGroup; the hover, the disabled item, the root
  // and the unknown ids add nothing.
  EXPECT_EQ(picked, (std::vector<std::string>{"goster", "alt_cizgi", "goster"}));
}

// The menu's signals as the host hears them, while it exists.
class MenuSignals {
 public:
  // Subscribes to every signal of the dbusmenu interface at /MenuBar, from any sender. on_signal
  // receives this object as its user data, so it is neither copied nor moved, and the destructor
  // unsubscribes before the object goes away.
  explicit MenuSignals(GDBusConnection* connection)
      : connection_(connection),
        subscription_(g_dbus_connection_signal_subscribe(connection, nullptr, "com.canonical.dbusmenu", nullptr,
                                                         "/MenuBar", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
                                                         this, nullptr)) {}
  ~MenuSignals() { g_dbus_connection_signal_unsubscribe(connection_, subscription_); }
  MenuSignals(const MenuSignals&) = delete;
  MenuSignals& operator=(const MenuSignals&) = delete;

  std::vector<std::string> properties;
  std::vector<std::string> layouts;
  // count is atomic because run_while's body polls it while signals are still arriving.
  std::atomic<std::size_t> count{0};

 private:
  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer data) {
    auto& seen = *static_cast<MenuSignals*>(data);
    gchar* printed = g_variant_print(parameters, FALSE);
    (std::string_view(signal) == "LayoutUpdated" ? seen.layouts : seen.properties).push_back(printed);
    g_free(printed);
    // count rises only after the text is stored, so a waiter that sees the new count also finds
    // the text.
    ++seen.count;
  }

  GDBusConnection* connection_;
  guint subscription_;
};

TEST_F(TrayFixture, ATextChangeFromAnyThreadIsMadeOnTheLoopAndAnnounced) {
  const std::string name = build(trellis::TrayIconBuilder());
  MenuSignals seen(host.connection());
  loop.run_while([&] {
    host.wait_for_owner(name);
    // The host's subscription reaches the bus before the change.
    host.has_owner(name);
    // The text changes even though it is set off the loop thread, and text() reads the new value
    // at once.
    EXPECT_TRUE(items[0].set_text("Birinci"));
    EXPECT_EQ(items[0].text(), "Birinci");
    // The same text again is no change, and is not announced.
    EXPECT_TRUE(items[0].set_text("Birinci"));
    EXPECT_TRUE(items[1].set_text("Ikinci_"));
    EXPECT_TRUE(items[1].set_text("Ikinci_"));
    // Waits up to two seconds for the two announced changes.
    for (int i = 0; i < 200 && seen.count < 2; ++i) g_usleep(10000);
    // The new label also shows its underscore doubled.
    EXPECT_EQ(host.menu(name, "GetProperty", g_variant_new("(is)", 2, "label")), "(<'Ikinci__'>,)");
    // The items keep their places: the layout's revision stays.
    const std::string layout = host.menu(name, "GetLayout", g_variant_new("(ii@as)", 0, -1, no_names()));
    // A text change keeps the revision at 1, and, as checked after the loop, it sends no
    // LayoutUpdated.
    EXPECT_TRUE(layout.starts_with("(1, ")) << layout;
    // Anything sent before the answers above has arrived by now.
    for (int i = 0; i < 20 && seen.count < 3; ++i) g_usleep(10000);
  });
  // One signal per change of a text, none for the same text.
  EXPECT_EQ(seen.properties, (std::vector<std::string>{"([(1, {'label': <'Birinci'>})], [])",
                                                       "([(2, {'label': <'Ikinci__'>})], [])"}));
  EXPECT_TRUE(seen.layouts.empty()) << seen.layouts.size();
}

TEST_F(TrayFixture, ABurstOfTextChangesReachesTheHostAsTheFirstAndTheLastText) {
  const std::string name = build(trellis::TrayIconBuilder());
  MenuSignals seen(host.connection());
  // Each burst is one task of the loop, so that no pause falls inside it.
  auto burst = [&](std::vector<std::string> texts) {
    std::promise<void> done;
    ASSERT_TRUE(loop.app.run_on_loop([&] {
      for (const auto& text : texts) EXPECT_TRUE(items[0].set_text(text));
      done.set_value();
    }));
    done.get_future().get();
  };
  // Polls for count signals, then sleeps 300 ms more, so that one extra signal would be recorded
  // and fail the comparison below.
  auto wait_for_signals = [&](std::size_t count) {
    for (int i = 0; i < 200 && seen.count < count; ++i) g_usleep(10000);
    // and nothing more follows.
    g_usleep(300000);
  };
  loop.run_while([&] {
    host.wait_for_owner(name);
    // The host's subscription reaches the bus before the change.
    host.has_owner(name);
    // The first change goes out at once, the others as the last of them.
    burst({"Bir", "Iki", "Uc", "Dort"});
    // The four texts give two signals: "Bir" at once and "Dort" at the end, while "Iki" and "Uc"
    // are never sent.
    wait_for_signals(2);
    // Changed and changed back after the first: the host has that text
    // already.
    burst({"Bes", "Alti", "Bes"});
    // Only "Bes" goes out, since the final "Bes" equals what the host already has. Asking for 4
    // therefore waits the full two seconds, which shows that no fourth signal comes.
    wait_for_signals(4);
    EXPECT_EQ(host.menu(name, "GetProperty", g_variant_new("(is)", 1, "label")), "(<'Bes'>,)");
  });
  EXPECT_EQ(seen.properties, (std::vector<std::string>{"([(1, {'label': <'Bir'>})], [])",
                                                       "([(1, {'label': <'Dort'>})], [])",
                                                       "([(1, {'label': <'Bes'>})], [])"}));
}

TEST(TrayIcon, BuildsWithoutASessionBusAndRefusesOnlyMisuse) {
  LoopApp loop;
  // The real address is saved, pointed at a path where no bus exists, and restored before the
  // later builds.
  const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  trellis::TrayIconBuilder unshown;
  unshown.icon({std::span<const std::uint8_t>(pixel), 1, 1});
  // The build succeeds without any reachable bus; being unable to connect is not a build error.
  auto built = std::move(unshown).build(loop.app);
  EXPECT_TRUE(built) << built.error().message;
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

  trellis::TrayIconBuilder short_of_data;
  // first(3) leaves 3 bytes where a 1 by 1 RGBA icon needs 1 * 1 * 4 = 4, so the build is refused
  // and the message gives both counts.
  short_of_data.icon({std::span<const std::uint8_t>(pixel).first(3), 1, 1});
  auto misfit = std::move(short_of_data).build(loop.app);
  ASSERT_FALSE(misfit);
  EXPECT_EQ(misfit.error().message, "tray icon: icon data of 3 bytes does not hold 1 by 1 RGBA pixels (4 bytes)");

  std::expected<trellis::TrayIcon, trellis::Error> elsewhere = std::unexpected(trellis::Error{});
  // A build on any thread other than the loop's is refused, and the error says why.
  std::thread([&] { elsewhere = trellis::TrayIconBuilder().build(loop.app); }).join();
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().message, "tray icons are made on the event-loop thread");
}

}  // namespace
