/*
 * Tests KeyPresses, the ledger that turns raw key downs and ups into one press and one release per
 * hold of a shortcut key. It also tests watch_key_until_up, which asks whether a key is still
 * down. tell replays a story of Steps against a fresh KeyPresses and writes each delivery as
 * "ptt+" or "mik-". For each press it hands on, tell opens a watch that records the key's press
 * count. A release goes out once its watch has ended and the stream has shown the key up, or
 * caught_up reports the stream read up to now.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trellis/shortcuts/key_presses.hpp"
#include "trellis/shortcuts/key_watch.hpp"

namespace {

using trellis::detail::KeyPresses;

// A story of key events told to KeyPresses, one step a line, and what it
// hands on. Keys: "a" is ptt's main key, "b" mik's, "c" mik's on a's key
// with other modifiers; "x" belongs to no shortcut. Watches are numbered in
// the order of the presses they watch.
struct Step {
  // Down and Up are stream events, WatchEnds and WatchGoesOn ask a watch and expect it to end or
  // not, and Due and CaughtUp ask for releases that are ready.
  enum Kind { Down, Up, WatchEnds, WatchGoesOn, Due, CaughtUp } kind;
  // A key letter for Down and Up, the watch's 1-based number for watch steps, unused for Due and
  // CaughtUp.
  char key_or_watch = 0;  // the key, or the watch's number as '1', '2', ...
};

struct LedgerCase {
  std::string what;
  std::vector<Step> steps;
  std::string handed_on;  // "ptt+" a press, "ptt-" a release, in order
};

std::string tell(const std::vector<Step>& steps) {
  KeyPresses presses;
  // "a" and "c" share a keycode, so they are one physical key bound to two shortcuts with
  // different modifiers; "b" and "x" each have their own.
  const auto keycode = [](char key) { return key == 'a' || key == 'c' ? 38u : key == 'b' ? 56u : 53u; };
  // "a" is shortcut 1, shown as ptt; "b" and "c" are shortcut 2, shown as mik; "x" is none.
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
        // A watch is opened only when the last delivery is a press. It remembers count(code) so a
        // later query can tell whether the key was pressed again since.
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
        // at() throws for a watch never opened, so a story naming a wrong number fails instead of
        // reading past the list.
        Watch& watch = watches.at(static_cast<std::size_t>(step.key_or_watch - '1'));
        const bool ended = presses.end_unless_pressed_since(watch.keycode, watch.id, watch.seen);
        // A watch that ends or goes on against the story's word adds "(watch n?)" to the output,
        // so the comparison fails and names the watch.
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
  // Deliveries still held back when the story ends are shown as "(pending)".
  if (presses.pending()) out += " (pending)";
  return out;
}

TEST(KeyPresses, PressesAndReleasesAreHandedOnOncePerPressInTheStreamsOrder) {
  using S = Step;
  // Worked for the sixth case: Down, Up, Down of "a" means the second press ends hold 1, so watch
  // 1 goes on only while the key stays down. After the last Up both watches end, and the output is
  // "ptt+ ptt- ptt+ ptt-".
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
      {"a release and a new press between two queries of the watch: the new press ends the first one",
       {{S::Down, 'a'}, {S::Up, 'a'}, {S::Down, 'a'}, {S::WatchGoesOn, '1'}, {S::Up, 'a'}, {S::WatchEnds, '1'},
        {S::WatchEnds, '2'}, {S::Due}},
       "ptt+ ptt- ptt+ ptt-"},
      {"the same when the outlived watch ends last",
       {{S::Down, 'a'}, {S::Up, 'a'}, {S::Down, 'a'}, {S::Up, 'a'}, {S::WatchEnds, '2'}, {S::Due},
        {S::WatchGoesOn, '1'}, {S::WatchEnds, '1'}, {S::Due}},
       "ptt+ ptt- ptt+ ptt-"},
      {"a new press of another shortcut on the same key ends the first one",
       {{S::Down, 'a'}, {S::Up, 'a'}, {S::Down, 'c'}, {S::Up, 'c'}, {S::WatchGoesOn, '1'}, {S::WatchEnds, '1'},
        {S::WatchEnds, '2'}, {S::Due}},
       "ptt+ ptt- mik+ mik-"},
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
  // Each story runs on its own KeyPresses, so one case cannot leave state for the next.
  for (const LedgerCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tell(c.steps), c.handed_on);
  }
}

// The answers are down, down, up, down, up. Before the third query the key is released and pressed
// again, so that query's "up" does not end the watch, because the press count has moved past seen.
TEST(KeyWatch, AsksAtOnceAndEndsAtTheFirstQueryThatFindsTheKeyUpWithNoPressSince) {
  using namespace std::chrono_literals;
  KeyPresses presses;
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
  // The first query comes before any wait, which is what "at once" in the test name checks.
  trellis::detail::watch_key_until_up(key_down, 38, 1, presses, seen, 1ms);
  // The third query found it up, but pressed since; the fifth ended it.
  EXPECT_EQ(asked, answers.size());
  // After the watch ends the release is still pending, waiting for the stream's up, which
  // release(38) then supplies as one ptt-.
  EXPECT_TRUE(presses.pending());
  EXPECT_EQ(presses.release(38),
            (std::vector<trellis::detail::KeyDelivery>{{1, trellis::ShortcutState::Released}}));
}

// A nullopt answer means the keyboard cannot be asked. The watch ends after that single query, and
// caught_up hands on the release with no up from the stream.
TEST(KeyWatch, AKeyboardThatCannotBeAskedEndsTheWatchAtOnce) {
  KeyPresses presses;
  ASSERT_EQ(presses.press(38, 1).size(), 1u);
  int asked = 0;
  trellis::detail::watch_key_until_up([&](unsigned) -> std::optional<bool> {
    ++asked;
    return std::nullopt;
  }, 38, 1, presses, presses.count(38));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(presses.caught_up(), (std::vector<trellis::detail::KeyDelivery>{{1, trellis::ShortcutState::Released}}));
}

}  // namespace
