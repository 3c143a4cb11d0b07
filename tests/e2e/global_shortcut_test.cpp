#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/keysym.h>

#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/window_manager.hpp"
#include "tests/e2e/harness/x_keyboard.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string ptt_pressed = R"({"ad":"ptt","durum":"Pressed"})";
const std::string ptt_released = R"({"ad":"ptt","durum":"Released"})";
const std::string mik_pressed = R"({"ad":"mik","durum":"Pressed"})";
const std::string mik_released = R"({"ad":"mik","durum":"Released"})";

// The page's steps: the shortcut panel sets the three texts, then later
// steps that the test hands over are run as they come.
std::string page_steps(const json& kisayollar) {
  return "kisayolPaneli.ayarla(" + kisayollar.dump() + R"js();
(() => {
  let last = null;
  setInterval(async () => {
    const text = await (await fetch("/test-script.js", { cache: "no-store" })).text();
    if (last !== null && text !== last) eval(text);
    last = text;
  }, 100);
})();
)js";
}

json records(std::initializer_list<std::pair<const char*, std::optional<std::string>>> rows) {
  json all = json::array();
  for (const auto& [ad, sebep] : rows) {
    json record = {{"ad", ad}, {"kayitli", !sebep}};
    if (sebep) record["sebep"] = *sebep;
    all.push_back(record);
  }
  return {{"ok", true}, {"value", all}};
}

const json all_registered = records({{"ptt", {}}, {"mik", {}}, {"kulaklik", {}}});

// The program on a desktop, with its three shortcuts set by the page.
struct ShortcutDesktop {
  explicit ShortcutDesktop(const json& kisayollar, const std::function<void(Display*)>& before_start = {})
      : desktop({.page_steps = page_steps(kisayollar)}), keys(desktop.x.display()) {
    if (before_start) before_start(desktop.display());
    melvo = &desktop.start();
    window = desktop.main_window();
    answer = next_answer();
    if (!desktop.front_end.wait_for_report("kisayol-dinleniyor", 20s)) ADD_FAILURE() << "the page does not listen";
  }

  json next_answer() {
    auto body = desktop.front_end.wait_for_report("kisayollari_ayarla", 20s, answers++);
    if (!body) {
      ADD_FAILURE() << "no answer from kisayollari_ayarla\n" << melvo->output();
      return nullptr;
    }
    return json::parse(*body);
  }

  // Hands the page a step to run. The page runs a script once its polling
  // has seen the one before: fetched for its script tag and polled once.
  void run_on_page(const std::string& script) {
    const auto fetched = [&] {
      int seen = 0;
      for (const auto& request : desktop.front_end.requests()) seen += request.path == "/test-script.js" ? 1 : 0;
      return seen >= 2;
    };
    if (!e2e::eventually(fetched, 10s)) ADD_FAILURE() << "the page does not fetch its steps";
    desktop.front_end.set_test_script(script);
  }

  // Has the page set its shortcuts again, and returns the answer.
  json set_again(const json& kisayollar) {
    run_on_page("// step " + std::to_string(answers) + "\nkisayolPaneli.ayarla(" + kisayollar.dump() + ");");
    return next_answer();
  }

  // The events so far, once there are at least n, after a pause in which
  // any that should not come would have come.
  std::vector<std::string> events(std::size_t n, std::chrono::milliseconds within = 5s) {
    if (n > 0) (void)desktop.front_end.wait_for_report("kisayol-olayi", within, n - 1);
    std::this_thread::sleep_for(400ms);
    return desktop.front_end.reports("kisayol-olayi");
  }

  void press(std::initializer_list<const char*> keysyms) {
    for (const char* keysym : keysyms) keys.press(keysym);
  }
  void release(std::initializer_list<const char*> keysyms) {
    for (const char* keysym : keysyms) keys.release(keysym);
  }

  e2e::DesktopSession desktop;
  e2e::XKeyboard keys;
  e2e::MelvoApp* melvo = nullptr;
  Window window = 0;
  json answer;
  std::size_t answers = 0;
};

const json usual = {{"ptt", "Ctrl+Shift+A"}, {"mik", "Ctrl+Shift+B"}, {"kulaklik", "F9"}};

using Events = std::vector<std::string>;

TEST(GlobalShortcut, APressAndItsReleaseReachThePageOnceEach) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();

  d.press({"Control_L", "Shift_L", "a"});
  EXPECT_EQ(d.events(1), Events{ptt_pressed});
  d.release({"a", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(2), (Events{ptt_pressed, ptt_released}));

  // A key without modifiers, and Caps Lock and Num Lock on do not defeat a grab.
  d.press({"Caps_Lock"});
  d.release({"Caps_Lock"});
  d.press({"Num_Lock"});
  d.release({"Num_Lock"});
  d.press({"F9"});
  d.release({"F9"});
  (void)d.events(4);
  d.press({"Control_L", "Shift_L", "b"});
  d.release({"b", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(6), (Events{ptt_pressed, ptt_released, R"({"ad":"kulaklik","durum":"Pressed"})",
                                 R"({"ad":"kulaklik","durum":"Released"})", mik_pressed, mik_released}));
}

TEST(GlobalShortcut, HoldingTheKeysGivesOnePressAndNoRepeats) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();

  d.press({"Control_L", "Shift_L", "a"});
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(d.events(1), Events{ptt_pressed});
  d.release({"a"});
  EXPECT_EQ(d.events(2), (Events{ptt_pressed, ptt_released}));
  d.release({"Shift_L", "Control_L"});
}

TEST(GlobalShortcut, LettingAModifierGoFirstDoesNotEndThePress) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();

  d.press({"Control_L", "Shift_L", "a"});
  d.release({"Control_L", "Shift_L"});
  EXPECT_EQ(d.events(1), Events{ptt_pressed});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(d.events(1), Events{ptt_pressed});
  d.release({"a"});
  EXPECT_EQ(d.events(2), (Events{ptt_pressed, ptt_released}));
}

TEST(GlobalShortcut, TwoShortcutsHeldTogetherGetTheirOwnPressAndRelease) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();

  d.press({"Control_L", "Shift_L", "a"});
  (void)d.events(1);
  d.press({"b"});
  (void)d.events(2);
  d.release({"a"});
  (void)d.events(3);
  d.release({"b"});
  EXPECT_EQ(d.events(4), (Events{ptt_pressed, mik_pressed, ptt_released, mik_released}));
  d.release({"Shift_L", "Control_L"});
}

TEST(GlobalShortcut, TheSameCombinationForTwoNamesBelongsToTheFirst) {
  ShortcutDesktop d({{"ptt", "Ctrl+Shift+A"}, {"mik", "shift + ctrl + a"}, {"kulaklik", "F9"}});
  EXPECT_EQ(d.answer, records({{"ptt", {}},
                               {"mik", "HotKey already registered: HotKey { mods: Modifiers(CONTROL | SHIFT), key: "
                                       "KeyA, id: 34078739 }"},
                               {"kulaklik", {}}}))
      << d.melvo->output();

  d.press({"Control_L", "Shift_L", "a"});
  d.release({"a", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(2), (Events{ptt_pressed, ptt_released}));
}

// The first X error of the requests sent since the last call, on the
// test's own connections.
int last_x_error = 0;
int note_x_error(Display*, XErrorEvent* error) {
  last_x_error = error->error_code;
  return 0;
}
int grab_error(Display* display, unsigned keycode, unsigned modifiers) {
  last_x_error = 0;
  auto* previous = XSetErrorHandler(note_x_error);
  XGrabKey(display, static_cast<int>(keycode), modifiers, DefaultRootWindow(display), False, GrabModeAsync,
           GrabModeAsync);
  XSync(display, False);
  XSetErrorHandler(previous);
  return last_x_error;
}

TEST(GlobalShortcut, ACombinationAnotherProgramHoldsIsRefusedAndLeftToIt) {
  Display* other = nullptr;
  unsigned a = 0;
  ShortcutDesktop d(usual, [&](Display* display) {
    other = display;
    a = XKeysymToKeycode(display, XK_a);
    ASSERT_EQ(grab_error(display, a, ControlMask | ShiftMask), 0);
  });
  EXPECT_EQ(d.answer, records({{"ptt", "HotKey already registered: HotKey { mods: Modifiers(CONTROL | SHIFT), key: "
                                       "KeyA, id: 34078739 }"},
                               {"mik", {}},
                               {"kulaklik", {}}}))
      << d.melvo->output();

  // The program gave back the variants it did get: the other program can
  // take them now.
  EXPECT_EQ(grab_error(other, a, ControlMask | ShiftMask | LockMask), 0);
  EXPECT_EQ(grab_error(other, a, ControlMask | ShiftMask | XkbKeysymToModifiers(other, XK_Num_Lock)), 0);

  d.press({"Control_L", "Shift_L", "a"});
  d.release({"a"});
  d.press({"b"});
  d.release({"b", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(2), (Events{mik_pressed, mik_released}));
}

TEST(GlobalShortcut, SettingTheShortcutsAgainWhileTheKeysAreHeld) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();

  // The held combination now has another name: its release carries that one.
  d.press({"Control_L", "Shift_L", "a"});
  (void)d.events(1);
  EXPECT_EQ(d.set_again({{"ptt", "F9"}, {"mik", "Ctrl+Shift+A"}, {"kulaklik", "Ctrl+Shift+K"}}), all_registered);
  d.release({"a"});
  EXPECT_EQ(d.events(2), (Events{ptt_pressed, mik_released}));

  // The held combination is no longer set: no release at all.
  d.press({"a"});
  (void)d.events(3);
  EXPECT_EQ(d.set_again({{"ptt", "F9"}, {"mik", "Ctrl+Shift+B"}, {"kulaklik", "F10"}}), all_registered);
  d.release({"a"});
  EXPECT_EQ(d.events(3), (Events{ptt_pressed, mik_released, mik_pressed}));
  d.release({"Shift_L", "Control_L"});

  // And the combinations set last work as usual.
  d.press({"F10"});
  d.release({"F10"});
  EXPECT_EQ(d.events(5), (Events{ptt_pressed, mik_released, mik_pressed, R"({"ad":"kulaklik","durum":"Pressed"})",
                                 R"({"ad":"kulaklik","durum":"Released"})"}));
}

// A window of another program, given the keyboard focus.
Window focused_window_of_another_program(Display* display) {
  const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0xffffff);
  XStoreName(display, other, "another program");
  XMapRaised(display, other);
  XSync(display, False);
  std::this_thread::sleep_for(500ms);
  XSetInputFocus(display, other, RevertToParent, CurrentTime);
  XSync(display, False);
  return other;
}

TEST(GlobalShortcut, TheWindowHiddenOrWithoutFocusChangesNothing) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();

  const Window other = focused_window_of_another_program(d.keys.get());
  ASSERT_TRUE(e2e::eventually([&] { return e2e::active_window(d.desktop.display()) != d.window; }, 5s));
  d.press({"Control_L", "Shift_L", "a"});
  d.release({"a", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(2), (Events{ptt_pressed, ptt_released}));

  e2e::request_close(d.desktop.display(), d.window);
  ASSERT_TRUE(e2e::eventually([&] { return !d.desktop.connection.is_viewable(d.window); }, 5s));
  d.press({"Control_L", "Shift_L", "a"});
  d.release({"a", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(4), (Events{ptt_pressed, ptt_released, ptt_pressed, ptt_released}));
  XDestroyWindow(d.keys.get(), other);
}

TEST(GlobalShortcut, TextsAndKeysThatCannotBeShortcutsGetRecordsAndTheRestWorks) {
  // The server's keymap has no F13.
  ShortcutDesktop d({{"ptt", "F13"}, {"mik", ""}, {"kulaklik", "Ctrl+Shift+K"}});
  EXPECT_EQ(d.answer, records({{"ptt", "Unable to register hotkey: Unknown VKCode for F13"},
                               {"mik", "Tus dizisi cozulemedi: Couldn't recognize \"\" as a valid key for hotkey, "
                                       "if you feel like it should be, please report this to "
                                       "https://issues.melvo.example/desktop"},
                               {"kulaklik", {}}}))
      << d.melvo->output();
  d.press({"Control_L", "Shift_L", "k"});
  d.release({"k", "Shift_L", "Control_L"});
  EXPECT_EQ(d.events(2),
            (Events{R"({"ad":"kulaklik","durum":"Pressed"})", R"({"ad":"kulaklik","durum":"Released"})"}));
  EXPECT_FALSE(d.melvo->wait_for_exit(10ms)) << d.melvo->output();
}

// The X connections that a process holds, as the server counts them.
int x_connections_of(Display* display, pid_t pid) {
  XResClientIdSpec every{0, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(display, 1, &every, &count, &ids) != Success) {
    ADD_FAILURE() << "the X server does not tell its clients' processes";
    return -1;
  }
  int held = 0;
  for (long i = 0; i < count; ++i) {
    if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID && XResGetClientPid(&ids[i]) == pid) ++held;
  }
  XResClientIdsDestroy(count, ids);
  return held;
}

TEST(GlobalShortcut, PressesOpenNoXConnections) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();
  d.press({"F9"});
  d.release({"F9"});
  (void)d.events(2);
  const int before = x_connections_of(d.keys.get(), d.melvo->pid());
  ASSERT_GT(before, 0);

  // Three presses held at once, each watched until its key is up. F9 goes
  // first: while its grab holds the keyboard, the others still reach the
  // program.
  d.press({"F9", "Control_L", "Shift_L", "a", "b"});
  (void)d.events(5);
  EXPECT_EQ(x_connections_of(d.keys.get(), d.melvo->pid()), before);
  d.release({"b", "a", "Shift_L", "Control_L", "F9"});
  EXPECT_EQ(d.events(8).size(), 8u);

  // A flood of taps, each watched on a thread of its own.
  for (int i = 0; i < 300; ++i) {
    d.press({"F9"});
    d.release({"F9"});
  }
  EXPECT_EQ(x_connections_of(d.keys.get(), d.melvo->pid()), before);
  // Six hundred reports take a while on a busy machine.
  EXPECT_EQ(d.events(8 + 600, 60s).size(), 608u);
  EXPECT_EQ(x_connections_of(d.keys.get(), d.melvo->pid()), before);
}

// Holds of random length with random gaps, while the page keeps the channel
// busy with calls: one "Pressed" and one "Released" per hold, in turn. Holds
// longer than the server's repeat delay make it repeat the key meanwhile.
TEST(GlobalShortcut, PressesAndReleasesAlternateUnderLoad) {
  ShortcutDesktop d(usual);
  ASSERT_EQ(d.answer, all_registered) << d.melvo->output();
  // The page numbers its events itself: its reports can overtake each other.
  d.run_on_page(R"js(// busy
(() => {
  let n = 0;
  window.__TRELLIS__.event
    .listen("kisayol", (event) => report("sirali", [n++, event.payload.ad, event.payload.durum]))
    .then(() => report("sirali-dinleniyor", true));
  const busy = async () => {
    for (;;) await window.__TRELLIS__.core.invoke("plugin:app|version");
  };
  for (let i = 0; i < 16; ++i) busy();
})();
)js");
  ASSERT_TRUE(d.desktop.front_end.wait_for_report("sirali-dinleniyor", 10s)) << d.melvo->output();

  constexpr int holds = 60;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> hold_ms(250, 950);
  std::uniform_int_distribution<int> gap_ms(100, 400);
  for (int i = 0; i < holds; ++i) {
    d.press({"Control_L", "Shift_L", "a"});
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms(random)));
    d.release({"a", "Shift_L", "Control_L"});
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
  }

  (void)d.desktop.front_end.wait_for_report("sirali", 10s, 2 * holds - 1);
  std::this_thread::sleep_for(500ms);
  // One letter an event, in the page's order: P a "Pressed" of ptt, R a
  // "Released" of ptt, ? anything else or a number that never came.
  const auto reports = d.desktop.front_end.reports("sirali");
  std::string in_order(reports.size(), '?');
  for (const auto& body : reports) {
    const json event = json::parse(body);
    const auto n = event[0].get<std::size_t>();
    const bool ptt = event[1] == "ptt";
    if (n < in_order.size() && ptt) in_order[n] = event[2] == "Pressed" ? 'P' : event[2] == "Released" ? 'R' : '?';
  }
  std::string expected;
  for (int i = 0; i < holds; ++i) expected += "PR";
  EXPECT_EQ(in_order, expected);
}

}  // namespace
