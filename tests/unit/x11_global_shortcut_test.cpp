#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trellis/runtime.hpp"
#include "trellis/linux/x11_global_shortcut.hpp"
#include "trellis/linux/x11_key_presses.hpp"
#include "trellis/linux/x11_key_watch.hpp"
#include "trellis/linux/x11_modifier_masks.hpp"
#include "trellis/shortcut_parse.hpp"

namespace {

using trellis::detail::X11GlobalShortcut;
using trellis::detail::X11KeyPresses;
using trellis::detail::X11ModifierMasks;

struct LockCase {
  std::string what;
  X11ModifierMasks masks;
  unsigned wanted;
  std::vector<unsigned> expected;
};

TEST(X11ModifierMasks, GrabsCoverEveryCombinationOfTheLocksOnce) {
  const X11ModifierMasks usual{Mod1Mask, ControlMask, ShiftMask, Mod4Mask, LockMask, Mod2Mask, 0};
  X11ModifierMasks scroll_too = usual;
  scroll_too.scroll_lock = Mod5Mask;
  X11ModifierMasks scroll_with_num = usual;
  scroll_with_num.scroll_lock = Mod2Mask;
  const std::vector<LockCase> cases = {
      {"caps and num lock", usual, ControlMask, {0, LockMask, Mod2Mask, LockMask | Mod2Mask}},
      {"scroll lock on a modifier of its own",
       scroll_too,
       0,
       {0, LockMask, Mod2Mask, LockMask | Mod2Mask, Mod5Mask, LockMask | Mod5Mask, Mod2Mask | Mod5Mask,
        LockMask | Mod2Mask | Mod5Mask}},
      {"two locks on one modifier", scroll_with_num, 0, {0, LockMask, Mod2Mask, LockMask | Mod2Mask}},
      {"a lock the shortcut itself needs", usual, Mod2Mask | ShiftMask, {0, LockMask}},
      {"no lock modifiers at all", X11ModifierMasks{Mod1Mask, ControlMask, ShiftMask, Mod4Mask, 0, 0, 0}, 0, {0}},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(trellis::detail::lock_combinations(c.masks, c.wanted), c.expected);
  }
}

TEST(X11ModifierMasks, ShortcutModifiersMapToTheBitsTheirKeysCarry) {
  const X11ModifierMasks moved{Mod3Mask, ControlMask, ShiftMask, Mod5Mask, LockMask, Mod2Mask, 0};
  const auto mods = [](const char* text) { return trellis::parse_shortcut(text).value().modifiers; };
  EXPECT_EQ(trellis::detail::x_modifiers(mods("A"), moved), 0u);
  EXPECT_EQ(trellis::detail::x_modifiers(mods("Ctrl+Shift+A"), moved), unsigned{ControlMask | ShiftMask});
  EXPECT_EQ(trellis::detail::x_modifiers(mods("Alt+A"), moved), unsigned{Mod3Mask});
  EXPECT_EQ(trellis::detail::x_modifiers(mods("Super+Alt+Ctrl+Shift+A"), moved),
            unsigned{Mod5Mask | Mod3Mask | ControlMask | ShiftMask});
}

// A story of key events told to X11KeyPresses, one step a line, and what it
// hands on. Keys: "a" is ptt's main key, "b" mik's; "x" belongs to no
// shortcut. Watches are numbered in the order of the presses they watch.
struct Step {
  enum Kind { Down, Up, WatchEnds, WatchGoesOn, Due, CaughtUp } kind;
  char key_or_watch = 0;  // the key, or the watch's number as '1', '2', ...
};

struct LedgerCase {
  std::string what;
  std::vector<Step> steps;
  std::string handed_on;  // "ptt+" a press, "ptt-" a release, in order
};

std::string tell(const std::vector<Step>& steps) {
  X11KeyPresses presses;
  const auto keycode = [](char key) { return key == 'a' ? 38u : key == 'b' ? 56u : 53u; };
  const auto shortcut = [](char key) -> std::optional<std::uint32_t> {
    if (key == 'x') return std::nullopt;
    return key == 'a' ? 1u : 2u;
  };
  struct Watch {
    unsigned keycode;
    std::uint32_t id;
    std::uint64_t seen;
  };
  std::vector<Watch> watches;
  std::string out;
  const auto hand_on = [&](const std::vector<trellis::detail::KeyDelivery>& deliveries) {
    for (const auto& d : deliveries) {
      out += std::string(out.empty() ? "" : " ") + (d.id == 1 ? "ptt" : "mik") +
             (d.state == trellis::ShortcutState::Pressed ? "+" : "-");
    }
  };
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::Down: {
        const auto deliveries = presses.press(keycode(step.key_or_watch), shortcut(step.key_or_watch));
        hand_on(deliveries);
        if (!deliveries.empty() && deliveries.back().state == trellis::ShortcutState::Pressed) {
          const unsigned code = keycode(step.key_or_watch);
          watches.push_back({code, deliveries.back().id, presses.count(code)});
        }
        break;
      }
      case Step::Up:
        hand_on(presses.release(keycode(step.key_or_watch)));
        break;
      case Step::WatchEnds:
      case Step::WatchGoesOn: {
        Watch& watch = watches.at(static_cast<std::size_t>(step.key_or_watch - '1'));
        const bool ended = presses.end_unless_pressed_since(watch.keycode, watch.id, watch.seen);
        if (ended != (step.kind == Step::WatchEnds)) out += " (watch " + std::string(1, step.key_or_watch) + "?)";
        break;
      }
      case Step::Due:
        hand_on(presses.due());
        break;
      case Step::CaughtUp:
        hand_on(presses.caught_up());
        break;
    }
  }
  if (presses.pending()) out += " (pending)";
  return out;
}

TEST(X11KeyPresses, PressesAndReleasesAreHandedOnOncePerPressInTheStreamsOrder) {
  using S = Step;
  const std::vector<LedgerCase> cases = {
      {"a press and its release", {{S::Down, 'a'}, {S::Up, 'a'}, {S::WatchEnds, '1'}, {S::Due}}, "ptt+ ptt-"},
      {"the release of a hold ended before the next press goes first, even when the press is read first",
       {{S::Down, 'a'}, {S::Up, 'a'}, {S::WatchEnds, '1'}, {S::Down, 'a'}, {S::Due}},
       "ptt+ ptt- ptt+"},
      {"repeats of a held key are no presses",
       {{S::Down, 'a'}, {S::Down, 'a'}, {S::Down, 'a'}, {S::Up, 'a'}, {S::WatchEnds, '1'}, {S::Due}},
       "ptt+ ptt-"},
      {"repeats still in the stream when the watch ends are no new presses",
       {{S::Down, 'a'}, {S::WatchEnds, '1'}, {S::Due}, {S::Down, 'a'}, {S::Down, 'a'}, {S::Up, 'a'}, {S::Due}},
       "ptt+ ptt-"},
      {"a release that never reached the stream is handed on once the stream is read up to now",
       {{S::Down, 'b'}, {S::WatchEnds, '1'}, {S::Due}, {S::CaughtUp}, {S::Down, 'b'}},
       "mik+ mik- mik+"},
      {"a press between two queries keeps the watch going: two presses, two releases",
       {{S::Down, 'a'}, {S::Up, 'a'}, {S::Down, 'a'}, {S::WatchGoesOn, '1'}, {S::Up, 'a'}, {S::WatchEnds, '1'},
        {S::WatchEnds, '2'}, {S::Due}},
       "ptt+ ptt+ ptt- ptt-"},
      {"two shortcuts held together",
       {{S::Down, 'a'}, {S::Down, 'b'}, {S::Up, 'a'}, {S::WatchEnds, '1'}, {S::Due}, {S::Up, 'b'},
        {S::WatchEnds, '2'}, {S::Due}},
       "ptt+ mik+ ptt- mik-"},
      {"a release waits for the stream, not for other keys",
       {{S::Down, 'a'}, {S::Down, 'b'}, {S::WatchEnds, '1'}, {S::Up, 'b'}, {S::WatchEnds, '2'}, {S::Due},
        {S::Up, 'a'}},
       "ptt+ mik+ mik- ptt-"},
      {"a key of no shortcut is no press, but a release due goes before it",
       {{S::Down, 'a'}, {S::Up, 'a'}, {S::WatchEnds, '1'}, {S::Down, 'x'}, {S::Up, 'x'}, {S::Due}},
       "ptt+ ptt-"},
  };
  for (const LedgerCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tell(c.steps), c.handed_on);
  }
}

TEST(X11KeyWatch, AsksAtOnceAndEndsAtTheFirstQueryThatFindsTheKeyUpWithNoPressSince) {
  using namespace std::chrono_literals;
  X11KeyPresses presses;
  ASSERT_EQ(presses.press(38, 1).size(), 1u);
  const std::uint64_t seen = presses.count(38);
  // Down for three queries; after the second, the key goes up and down again.
  std::vector<bool> answers = {true, true, false, true, false};
  std::size_t asked = 0;
  const trellis::detail::KeyDownQuery key_down = [&](unsigned keycode) -> std::optional<bool> {
    EXPECT_EQ(keycode, 38u);
    if (asked == 2) {
      (void)presses.release(38);
      (void)presses.press(38, 1);
    }
    return answers.at(asked++);
  };
  trellis::detail::watch_key_until_up(key_down, 38, 1, presses, seen, 1ms);
  // The third query found it up, but pressed since; the fifth ended it.
  EXPECT_EQ(asked, answers.size());
  EXPECT_TRUE(presses.pending());
  EXPECT_EQ(presses.release(38),
            (std::vector<trellis::detail::KeyDelivery>{{1, trellis::ShortcutState::Released}}));
}

TEST(X11KeyWatch, AKeyboardThatCannotBeAskedEndsTheWatchAtOnce) {
  X11KeyPresses presses;
  ASSERT_EQ(presses.press(38, 1).size(), 1u);
  int asked = 0;
  trellis::detail::watch_key_until_up([&](unsigned) -> std::optional<bool> {
    ++asked;
    return std::nullopt;
  }, 38, 1, presses, presses.count(38));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(presses.caught_up(), (std::vector<trellis::detail::KeyDelivery>{{1, trellis::ShortcutState::Released}}));
}

struct LooplessFacility {
  std::shared_ptr<trellis::detail::Runtime> runtime = std::make_shared<trellis::detail::Runtime>();
  std::shared_ptr<X11GlobalShortcut> facility =
      std::make_shared<X11GlobalShortcut>(runtime, [](const trellis::App&, const trellis::Shortcut&,
                                                      trellis::ShortcutEvent) {}, nullptr, nullptr, nullptr);
  trellis::Shortcut ptt = trellis::parse_shortcut("Ctrl+Shift+A").value();
};

TEST(X11GlobalShortcut, WithoutAnX11DisplayNothingRegistersAndStandardErrorSaysWhyOnce) {
  // The plugin itself, as the program adds it, on a machine with no display.
  std::optional<std::string> display;
  if (const char* value = std::getenv("DISPLAY")) display = value;
  unsetenv("DISPLAY");
  auto runtime = std::make_shared<trellis::detail::Runtime>();
  runtime->loop_thread = std::this_thread::get_id();
  const trellis::App app(runtime);
  testing::internal::CaptureStderr();
  const auto initialized =
      trellis::global_shortcut_plugin([](const trellis::App&, const trellis::Shortcut&, trellis::ShortcutEvent) {})
          .initialize(app);
  const std::string said = testing::internal::GetCapturedStderr();
  if (display) setenv("DISPLAY", display->c_str(), 1);
  ASSERT_TRUE(initialized);
  EXPECT_EQ(said,
            "global shortcuts need an X11 display (X11 or XWayland); none could be opened, so none will be "
            "registered\n");

  const auto& shortcuts = app.state<trellis::GlobalShortcut>();
  const trellis::Shortcut ptt = trellis::parse_shortcut("Ctrl+Shift+A").value();
  testing::internal::CaptureStderr();
  // The system's own description of the error, then its code, as for any other.
  EXPECT_EQ(shortcuts.register_shortcut(ptt).error(), "Operation not supported (os error 95)");
  EXPECT_EQ(shortcuts.register_shortcut(ptt).error(), "Operation not supported (os error 95)");
  EXPECT_EQ(shortcuts.unregister_shortcut(ptt).error(),
            "Failed to unregister hotkey: HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(shortcuts.is_registered(ptt));
}

TEST(X11GlobalShortcut, ARequestFromAnotherThreadFailsWhenTheLoopHasEnded) {
  LooplessFacility f;
  f.runtime->close_queue();
  EXPECT_EQ(f.facility->register_shortcut(f.ptt).error(), "runtime error: failed to send message to the webview");
  EXPECT_EQ(f.facility->unregister_shortcut(f.ptt).error(), "runtime error: failed to send message to the webview");
}

TEST(X11GlobalShortcut, ARequestTheLoopDropsUnansweredFailsInsteadOfWaiting) {
  using namespace std::chrono_literals;
  LooplessFacility f;
  auto answer = std::async(std::launch::async, [&] { return f.facility->register_shortcut(f.ptt); });
  // The loop ends with the request still queued.
  for (int tries = 0; tries < 500; ++tries) {
    {
      std::lock_guard lock(f.runtime->queue_mutex);
      if (!f.runtime->queue.empty()) break;
    }
    std::this_thread::sleep_for(2ms);
  }
  f.runtime->close_queue();
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(answer.get().error(), "receiving on a closed channel");
}

}  // namespace
