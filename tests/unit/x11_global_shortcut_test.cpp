/*
 * Tests the X11 global shortcut code at three levels. First come lock_combinations and
 * x_modifiers, which turn a shortcut's modifiers into X modifier bits and into the lock-bit
 * variants each key grab must cover. Then comes the plugin's start with no display, which must
 * succeed while leaving every registration failing with fixed messages. Last come requests to
 * X11GlobalShortcut from another thread; they pass through the runtime's queue and must fail
 * rather than hang once that queue is closed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trellis/app/runtime.hpp"
#include "trellis/linux/x11_global_shortcut.hpp"
#include "trellis/linux/x11_modifier_masks.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"

namespace {

using trellis::detail::X11GlobalShortcut;
using trellis::detail::X11ModifierMasks;

struct LockCase {
  std::string what;
  X11ModifierMasks masks;
  unsigned wanted;
  std::vector<unsigned> expected;
};

TEST(X11ModifierMasks, GrabsCoverEveryCombinationOfTheLocksOnce) {
  // In usual, caps lock and num lock are the only lock bits, as the first case's result shows; the
  // copies below change only the scroll lock bit.
  const X11ModifierMasks usual{Mod1Mask, ControlMask, ShiftMask, Mod4Mask, LockMask, Mod2Mask, 0};
  X11ModifierMasks scroll_too = usual;
  scroll_too.scroll_lock = Mod5Mask;
  X11ModifierMasks scroll_with_num = usual;
  scroll_with_num.scroll_lock = Mod2Mask;
  // Each expected list holds every subset of the distinct lock bits, e.g. two locks give 0, caps,
  // num, caps|num. A bit shared by two locks counts once, and a lock bit the shortcut itself needs
  // is left out, so Mod2|Shift leaves only caps to vary.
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
  // Alt and Super sit on unusual bits here, so the test proves x_modifiers reads the masks rather
  // than assuming Mod1 and Mod4.
  const X11ModifierMasks moved{Mod3Mask, ControlMask, ShiftMask, Mod5Mask, LockMask, Mod2Mask, 0};
  const auto mods = [](const char* text) { return trellis::parse_shortcut(text).value().modifiers; };
  EXPECT_EQ(trellis::detail::x_modifiers(mods("A"), moved), 0u);
  EXPECT_EQ(trellis::detail::x_modifiers(mods("Ctrl+Shift+A"), moved), unsigned{ControlMask | ShiftMask});
  EXPECT_EQ(trellis::detail::x_modifiers(mods("Alt+A"), moved), unsigned{Mod3Mask});
  EXPECT_EQ(trellis::detail::x_modifiers(mods("Super+Alt+Ctrl+Shift+A"), moved),
            unsigned{Mod5Mask | Mod3Mask | ControlMask | ShiftMask});
}

// A facility on a runtime whose loop never runs, so a request from another thread is queued and
// stays unanswered until the test closes the queue.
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
  // DISPLAY is saved and cleared so opening a display fails. It is put back before any assertion,
  // so a failed check cannot leave it unset.
  if (const char* value = std::getenv("DISPLAY")) display = value;
  unsetenv("DISPLAY");
  auto runtime = std::make_shared<trellis::detail::Runtime>();
  // Marks the test thread as the loop thread, so the calls below count as coming from the loop.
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
  // A second capture shows that failing registrations print nothing more, and the repeated call
  // shows the error stays the same after the first failure.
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
  // Closing the queue stands for a loop that has ended; requests must then fail at once with the
  // send error.
  f.runtime->close_queue();
  EXPECT_EQ(f.facility->register_shortcut(f.ptt).error(), "runtime error: failed to send message to the webview");
  EXPECT_EQ(f.facility->unregister_shortcut(f.ptt).error(), "runtime error: failed to send message to the webview");
}

TEST(X11GlobalShortcut, ARequestTheLoopDropsUnansweredFailsInsteadOfWaiting) {
  using namespace std::chrono_literals;
  LooplessFacility f;
  // The request runs on its own thread because it blocks until the loop answers.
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
  // The five-second limit turns a hang into a failed test instead of a stuck run.
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(answer.get().error(), "receiving on a closed channel");
}

}  // namespace
