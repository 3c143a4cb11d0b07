// Global shortcuts on Win32, under Wine on a private X display. Wine sees
// keys only while one of its windows has the keyboard focus, so the tests
// show a window of their own and put the pointer on it; XTest presses the
// keys. Wine 8 does not honour MOD_NOREPEAT: where repeats would get in the
// way, the X server's auto-repeat is switched off while keys are held.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.hpp"
#include "tests/win32/child_process.hpp"
#include "tests/win32/windows_path.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/shortcuts/key_presses.hpp"
#include "trellis/shortcuts/key_watch.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"
#include "trellis/win32/hot_keys.hpp"
#include "trellis/win32/message_loop.hpp"
#include "trellis/win32/system_error.hpp"
#include "trellis/win32/virtual_key.hpp"

namespace {

using melvo_windows_test::ChildProcess;
using melvo_windows_test::eventually;
using namespace std::chrono_literals;
using trellis::ShortcutKey;
using trellis::ShortcutState;

// Unwraps the parser's result with value(), so a shortcut text the parser refuses ends the test
// with an exception rather than giving an empty shortcut.
trellis::Shortcut parse(const char* text) { return trellis::parse_shortcut(text).value(); }

// Runs a command of the host through its shell: Wine starts Unix programs
// too, but gives no handle to wait on, so the command leaves its exit status
// in a file when it is done.
void host(const std::string& command) {
  // Counts the calls in this process; together with the process id it gives each command its own
  // marker path, so a status file from an earlier command is never read as this one's.
  static int count = 0;
  const std::string marker = "/tmp/melvo-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
  // The `;` runs the echo whether the command succeeds or fails, so a failing command shows up as
  // a nonzero status below instead of as a timeout.
  const std::string line = command + "; echo $? > " + marker;
  // Z: is Wine's drive for the Unix root, so this runs the host's /bin/sh. Each byte of the
  // command becomes one wide character, so only ASCII commands pass through unchanged.
  ChildProcess shell(L"Z:\\bin\\sh", {L"-c", std::wstring(line.begin(), line.end())});
  const std::wstring status_file = melvo_windows_test::windows_path(marker);
  // Waits for the final newline and not just for the file, because echo may have created the file
  // before writing the status. A fatal assertion here returns only from host, so the calling test
  // goes on, with the failure recorded.
  ASSERT_TRUE(eventually([&] { return melvo_windows_test::read_file(status_file).ends_with("\n"); }, 10s)) << command;
  EXPECT_EQ(melvo_windows_test::read_file(status_file), "0\n") << command;
  DeleteFileW(status_file.c_str());
}

// One shortcut callback as the fixture records it: the shortcut's id, press or release, and
// whether the callback ran on the event loop's thread.
struct Delivered {
  std::uint32_t id;
  ShortcutState state;
  bool on_loop_thread;
};

// The runtime is started on the test thread, and the tests see callbacks with on_loop_thread set
// only while this thread pumps. A shortcut event is therefore observed only inside pump_for.
void pump_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
    // Sleeps so that waiting does not spin the processor. The deadline is checked only between
    // rounds, so one call can run past its time by one round of dispatching plus 5 ms.
    Sleep(5);
  }
}

// Gives each test a fresh runtime with the global-shortcut plugin. Its callback appends each event
// under the mutex, and taken() copies the list under the same lock.
class HotKeys : public testing::Test {
 protected:
  void SetUp() override {
    trellis::Hooks hooks;
    hooks.plugins.push_back(trellis::global_shortcut_plugin(
        [this](const trellis::App& running, const trellis::Shortcut&, trellis::ShortcutEvent event) {
          std::lock_guard lock(mutex);
          delivered.push_back({event.id, event.state, running.on_loop_thread()});
        }));
    // A fatal assertion in SetUp stops the test before its body runs, so the tests never use an
    // empty app or a null shortcuts pointer.
    auto started = trellis::detail::start_runtime(melvo_context::build_app_context({}), {}, std::move(hooks));
    ASSERT_TRUE(started.has_value());
    app.emplace(*started);
    // Points into state that the runtime holds for the plugin, so it is only valid while app holds
    // the runtime.
    shortcuts = &app->state<trellis::GlobalShortcut>();
  }

  // Returns a copy, so callers can index it without holding the lock. Each call takes a new
  // snapshot, so a size and an element read by separate calls may come from different moments.
  std::vector<Delivered> taken() {
    std::lock_guard lock(mutex);
    return delivered;
  }

  std::optional<trellis::App> app;
  trellis::GlobalShortcut* shortcuts = nullptr;
  std::mutex mutex;
  std::vector<Delivered> delivered;
};

TEST_F(HotKeys, OnePressAndOneReleaseOnTheLoopThreadWhenTheMainKeyGoesUp) {
  HWND focus = CreateWindowExW(0, L"STATIC", L"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(focus, nullptr);
  // The pump gives the new window time to be mapped and to take the foreground before the pointer
  // moves onto it.
  SetForegroundWindow(focus);
  pump_for(300ms);
  // 200,150 is the middle of the 400 x 300 window placed at 0,0.
  host("xdotool mousemove 200 150");
  host("xset r off");

  const trellis::Shortcut ctrl_shift_j = parse("Ctrl+Shift+J");
  ASSERT_TRUE(shortcuts->register_shortcut(ctrl_shift_j).has_value());
  EXPECT_TRUE(shortcuts->is_registered(ctrl_shift_j));

  host("xdotool keydown ctrl+shift+j");
  // Polls in 20 ms pumps, since the press only arrives while this thread pumps. Gives up after ten
  // seconds.
  ASSERT_TRUE(eventually([&] {
    pump_for(20ms);
    return !taken().empty();
  }, 10s));
  // Held for a second, with the modifiers let go first: still one press.
  pump_for(500ms);
  host("xdotool keyup ctrl+shift");
  pump_for(500ms);
  // Exactly one event after the hold and after the modifiers went up: repeats added no presses,
  // and letting go of Ctrl and Shift was not taken as the release.
  ASSERT_EQ(taken().size(), 1u);
  EXPECT_EQ(taken()[0].id, ctrl_shift_j.id);
  EXPECT_EQ(taken()[0].state, ShortcutState::Pressed);
  EXPECT_TRUE(taken()[0].on_loop_thread);

  // Only the main key going up gives the release.
  host("xdotool keyup j");
  ASSERT_TRUE(eventually([&] {
    pump_for(20ms);
    return taken().size() >= 2;
  }, 5s));
  // The further pump checks that nothing more arrives before the count must be exactly two.
  pump_for(300ms);
  ASSERT_EQ(taken().size(), 2u);
  EXPECT_EQ(taken()[1].id, ctrl_shift_j.id);
  EXPECT_EQ(taken()[1].state, ShortcutState::Released);
  EXPECT_TRUE(taken()[1].on_loop_thread);

  // Once unregistered, the keys are the system's again.
  ASSERT_TRUE(shortcuts->unregister_shortcut(ctrl_shift_j).has_value());
  EXPECT_FALSE(shortcuts->is_registered(ctrl_shift_j));
  // A full press and release after unregistering; the count must stay at two.
  host("xdotool key ctrl+shift+j");
  pump_for(500ms);
  EXPECT_EQ(taken().size(), 2u);
  host("xset r on");
  DestroyWindow(focus);
}

// A window with the keyboard focus on a thread of its own, which reads the
// keys for Wine while the loop's thread is busy.
class FocusThread {
 public:
  // Runs the focus window and its message loop on a thread of its own, so Wine keeps reading keys
  // while the test thread is blocked in host. The wait for ready_ allows up to five seconds, and
  // its result is not checked.
  FocusThread() {
    thread_ = std::thread([this] {
      HWND focus = CreateWindowExW(0, L"STATIC", L"keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                   nullptr, nullptr, nullptr);
      if (focus != nullptr) SetForegroundWindow(focus);
      // id_ is stored before ready_, so once the constructor has seen ready_, the destructor posts
      // to the right thread.
      id_ = GetCurrentThreadId();
      ready_ = true;
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      // The window is destroyed on the thread that created it, as DestroyWindow requires.
      if (focus != nullptr) DestroyWindow(focus);
    });
    eventually([&] { return ready_.load(); }, 5s);
  }
  ~FocusThread() {
    // WM_QUIT ends the thread's GetMessageW loop, and only then can join return.
    PostThreadMessageW(id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  // The thread's lambda holds this, so the object can be neither copied nor moved.
  FocusThread(const FocusThread&) = delete;
  FocusThread& operator=(const FocusThread&) = delete;

 private:
  std::thread thread_;
  std::atomic<DWORD> id_{0};
  std::atomic<bool> ready_{false};
};

TEST_F(HotKeys, WhileTheLoopIsBusyEachHoldGivesOnePressAndOneReleaseInTheOrderOfTheKeys) {
  FocusThread focus;
  // The test thread does not pump here. The pause only gives the focus thread time to show its
  // window.
  Sleep(300);
  host("xdotool mousemove 200 150");
  const trellis::Shortcut ctrl_shift_j = parse("Ctrl+Shift+J");
  ASSERT_TRUE(shortcuts->register_shortcut(ctrl_shift_j).has_value());

  // Two holds long enough to repeat, the second soon after the first ended,
  // while the loop's thread runs no message: hot-key messages, repeats among
  // them, and releases all wait for it.
  host("xset r on; xset r rate 200 30; xdotool keydown ctrl+shift+j; sleep 0.7; xdotool keyup j; sleep 0.15; "
       "xdotool keydown j; sleep 0.7; xdotool keyup j; xdotool keyup ctrl+shift; sleep 0.3; xset r off");
  // The loop's thread runs messages only from this point on, so everything queued during the two
  // holds is handled within these 600 ms.
  pump_for(600ms);

  const auto events = taken();
  std::string order;
  for (const Delivered& event : events) {
    order += event.state == ShortcutState::Pressed ? "P" : "R";
    EXPECT_EQ(event.id, ctrl_shift_j.id);
    EXPECT_TRUE(event.on_loop_thread);
  }
  // "PRPR": the queued repeats add no press, and the second hold's press comes after the first
  // hold's release, in the order of the keys.
  EXPECT_EQ(order, "PRPR");
  EXPECT_TRUE(shortcuts->unregister_shortcut(ctrl_shift_j).has_value());
  // Sets a repeat rate again and turns repeat back on, because the command above turned repeat off
  // at its end.
  host("xset r rate 660 25; xset r on");
}

TEST_F(HotKeys, RefusalsGiveTheFacilitysMessages) {
  ChildProcess holder(melvo_windows_test::windows_path(MELVO_PROBE), {L"hold-hot-key"});
  // Waits until the probe prints "holding", so its RegisterHotKey call has already succeeded
  // before this program tries the same keys.
  ASSERT_TRUE(eventually([&] { return holder.output() == "holding\n"; })) << holder.output();

  const trellis::Shortcut ctrl_shift_h = parse("Ctrl+Shift+H");
  const trellis::Shortcut ctrl_alt_k = parse("Ctrl+Alt+K");
  // Registered first, so that the second case meets this program's own registration.
  ASSERT_TRUE(shortcuts->register_shortcut(ctrl_alt_k).has_value());
  struct Case {
    std::string what;
    std::expected<void, std::string> result;
    std::string message;
  };
  // The calls run when the vector is built, in the order they are written, because a braced list
  // is evaluated left to right. So the unregister case runs after the failed attempt on
  // Ctrl+Shift+H.
  const std::vector<Case> cases{
      {"held by another program", shortcuts->register_shortcut(ctrl_shift_h),
       "HotKey already registered: HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyH, id: 34078746 }"},
      {"registered by this program already", shortcuts->register_shortcut(ctrl_alt_k),
       "HotKey already registered: HotKey { mods: Modifiers(ALT | CONTROL), key: KeyK, id: 589853 }"},
      {"a key with no virtual-key code", shortcuts->register_shortcut(parse("Ctrl+MediaPlay")),
       "Unable to register hotkey: Unknown VKCode for MediaPlay"},
      {"unregistering what is not registered", shortcuts->unregister_shortcut(ctrl_shift_h),
       "Failed to unregister hotkey: HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyH, id: 34078746 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.result.has_value());
    EXPECT_EQ(c.result.error(), c.message);
  }
  // A refused registration does not leave the shortcut counted as registered.
  EXPECT_FALSE(shortcuts->is_registered(ctrl_shift_h));
  EXPECT_TRUE(shortcuts->unregister_shortcut(ctrl_alt_k).has_value());
  // Ends the holder so that the system frees its Ctrl+Shift+H.
  holder.kill();
}

TEST_F(HotKeys, RegistrationFromAnotherThreadRunsOnTheLoop) {
  std::expected<void, std::string> result = std::unexpected(std::string("not run"));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = shortcuts->register_shortcut(parse("Ctrl+Shift+F9"));
    done = true;
  });
  // The registration is carried out on the loop, so this thread keeps pumping until the worker
  // reports that it is done.
  EXPECT_TRUE(eventually([&] {
    pump_for(10ms);
    return done.load();
  }));
  // Joining before reading result makes sure the worker has finished writing it.
  worker.join();
  EXPECT_TRUE(result.has_value());
  EXPECT_TRUE(shortcuts->unregister_shortcut(parse("Ctrl+Shift+F9")).has_value());
}

TEST(HotKeyErrors, OtherRefusalsGiveTheSystemsTextAndTheCode) {
  const std::string text = trellis::detail::registration_error(parse("Ctrl+A"), ERROR_ACCESS_DENIED);
  // ERROR_ACCESS_DENIED is code 5, so the text must be a single line that ends in a non-space
  // character followed by " (os error 5)".
  EXPECT_TRUE(std::regex_match(text, std::regex(R"([^\r\n]+\S \(os error 5\))"))) << text;
  EXPECT_EQ(text, trellis::detail::system_error_message(ERROR_ACCESS_DENIED));
  // The already-registered code gives the hot-key message instead of the system's text.
  EXPECT_EQ(trellis::detail::registration_error(parse("Ctrl+A"), ERROR_HOTKEY_ALREADY_REGISTERED),
            "HotKey already registered: HotKey { mods: Modifiers(CONTROL), key: KeyA, id: 524307 }");
}

// watch_key_until_up asks once at the start, then again every 1 ms for as long as the answer is
// true, and stops at the first false. "held for three questions" answers true, true, true, false,
// so it asks four times.
TEST(KeyWatch, AsksAtOnceAndThenWhileTheKeyIsDownOrWasPressedAgain) {
  struct Case {
    std::string what;
    std::vector<bool> answers;  // down or pressed, per question
  };
  const std::vector<Case> cases{
      {"already up", {false}},
      {"held for three questions", {true, true, true, false}},
      {"up and down again between two questions", {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trellis::detail::KeyPresses presses;
    // The press of key 'A' for shortcut id 7 gives exactly one delivery; its count is then passed
    // to the watch.
    ASSERT_EQ(presses.press('A', 7).size(), 1u);
    std::size_t asked = 0;
    trellis::detail::watch_key_until_up(
        [&](unsigned key) -> std::optional<bool> {
          EXPECT_EQ(key, unsigned{'A'});
          return c.answers.at(asked++);
        },
        'A', 7, presses, presses.count('A'), 1ms);
    EXPECT_EQ(asked, c.answers.size());
    // After the watch, releasing 'A' gives one Released delivery for id 7, whatever the answers
    // were.
    EXPECT_EQ(presses.release('A'),
              (std::vector<trellis::detail::KeyDelivery>{{7, ShortcutState::Released}}));
  }
}

TEST(VirtualKeys, EveryKeyHasItsOwnCodeButTheThreeWindowsLacks) {
  // The three keys for which virtual_key must give no code; every other key must have one.
  const std::set<ShortcutKey> without{ShortcutKey::NumpadEqual, ShortcutKey::MediaPlay, ShortcutKey::MediaPause};
  std::set<unsigned> codes;
  for (ShortcutKey key : trellis::all_shortcut_keys()) {
    SCOPED_TRACE(std::string(trellis::key_name(key)));
    const auto code = trellis::detail::virtual_key(key);
    EXPECT_EQ(code.has_value(), !without.contains(key));
    // The keypad's Enter shares Enter's code.
    if (code && key != ShortcutKey::NumpadEnter) {
      // insert().second is false when the code was seen before, so two keys sharing a code fail
      // here.
      EXPECT_TRUE(codes.insert(*code).second);
    }
  }
  EXPECT_EQ(trellis::detail::virtual_key(ShortcutKey::KeyA), unsigned{'A'});
  EXPECT_EQ(trellis::detail::virtual_key(ShortcutKey::Digit9), unsigned{'9'});
  EXPECT_EQ(trellis::detail::virtual_key(ShortcutKey::F24), unsigned{VK_F24});
  EXPECT_EQ(trellis::detail::virtual_key(ShortcutKey::NumpadEnter), unsigned{VK_RETURN});
  // Super maps to MOD_WIN, and each modifier sets its own bit.
  EXPECT_EQ(trellis::detail::hot_key_modifiers(parse("Ctrl+Alt+Shift+Super+A").modifiers),
            unsigned{MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN});
  // A shortcut with no modifiers gives 0.
  EXPECT_EQ(trellis::detail::hot_key_modifiers(parse("A").modifiers), 0u);
}

}  // namespace
