/*
 * Tests emit_shortcut_event. It looks a delivered shortcut up in the KisayolHaritasi entries and,
 * on a match, emits one "kisayol" event whose JSON payload carries the entry's name and the key
 * state. Emitted records each call of the emit callback, so a case can compare the whole sequence,
 * including an empty one. The cases cover matching, the first of two matching entries, a differing
 * identifier, an empty table, a poisoned lock, and a lock held until the emit returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_shortcut_facility.hpp"
#include "src/lib/emit_shortcut_event.hpp"

namespace {

using melvo_lib::emit_shortcut_event;
using melvo_lib::KisayolHaritasi;
using melvo_test::shortcut_of;
using trellis::ShortcutState;

// Equality and PrintTo let gtest compare vectors of emitted events and print them readably when
// they differ.
struct Emitted {
  std::string event;
  std::string payload;
  friend bool operator==(const Emitted&, const Emitted&) = default;
};

void PrintTo(const Emitted& e, std::ostream* out) { *out << e.event << " " << e.payload; }

struct EventCase {
  std::string what;
  std::vector<std::pair<std::string, std::string>> table;  // name, key-sequence text
  trellis::Shortcut delivered;
  ShortcutState state;
  std::vector<Emitted> expected;
};

TEST(EmitShortcutEvent, NamesTheShortcutFromTheTable) {
  const auto ptt = shortcut_of("Ctrl+Shift+A");
  const std::vector<std::pair<std::string, std::string>> three = {
      {"ptt", "Ctrl+Shift+A"}, {"mik", "Alt+M"}, {"kulaklik", "F9"}};
  // Same modifiers and key as ptt, another identifier: not the same shortcut.
  trellis::Shortcut other_id = ptt;
  other_id.id += 1;
  // In the third case the lower-case text parses to the same shortcut, so both entries match and
  // only the first, "mik", is named.
  const std::vector<EventCase> cases = {
      {"a press", three, ptt, ShortcutState::Pressed, {{"kisayol", R"({"ad":"ptt","durum":"Pressed"})"}}},
      {"a release", three, shortcut_of("F9"), ShortcutState::Released,
       {{"kisayol", R"({"ad":"kulaklik","durum":"Released"})"}}},
      {"the first of two entries with that shortcut",
       {{"mik", "Ctrl+Shift+A"}, {"ptt", "ctrl+shift+a"}},
       ptt,
       ShortcutState::Pressed,
       {{"kisayol", R"({"ad":"mik","durum":"Pressed"})"}}},
      {"a shortcut that is not in the table", three, shortcut_of("Ctrl+Shift+B"), ShortcutState::Pressed, {}},
      {"one that differs in its identifier only", three, other_id, ShortcutState::Released, {}},
      {"an empty table", {}, ptt, ShortcutState::Pressed, {}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    KisayolHaritasi table;
    // Each entry is pushed through the guard that lock() returns, which is a temporary gone by the
    // end of the statement, before emit_shortcut_event takes the lock itself.
    for (const auto& [name, text] : c.table) table.girdiler.lock()->push_back({shortcut_of(text), name});
    std::vector<Emitted> emitted;
    emit_shortcut_event(table, c.delivered, c.state,
                        [&](std::string_view event, std::string payload) {
                          emitted.push_back({std::string(event), std::move(payload)});
                        });
    EXPECT_EQ(emitted, c.expected);
  }
}

// After poisoning, no call emits anything, whether press or release and however many times it is
// called, so the table stays unusable rather than recovering.
TEST(EmitShortcutEvent, APoisonedTableSendsNothingForGood) {
  KisayolHaritasi table;
  table.girdiler.lock()->push_back({shortcut_of("Ctrl+Shift+A"), "ptt"});
  melvo_test::poison(table);
  int emits = 0;
  for (auto state : {ShortcutState::Pressed, ShortcutState::Released, ShortcutState::Pressed}) {
    emit_shortcut_event(table, shortcut_of("Ctrl+Shift+A"), state, [&](std::string_view, std::string) { ++emits; });
  }
  EXPECT_EQ(emits, 0);
}

// A re-registration on the event loop must not slip in between a release's
// lookup on a watch thread and its emit.
TEST(EmitShortcutEvent, TheTableStaysLockedThroughTheEmit) {
  using namespace std::chrono_literals;
  // Inside the emit callback a second thread tries to lock the table. It must still be waiting 100
  // ms later, and must get the lock only after emit_shortcut_event returns, which the join and the
  // final check show.
  KisayolHaritasi table;
  table.girdiler.lock()->push_back({shortcut_of("F9"), "ptt"});
  std::atomic<bool> other_got_lock{false};
  std::thread other;
  emit_shortcut_event(table, shortcut_of("F9"), ShortcutState::Released, [&](std::string_view, std::string) {
    other = std::thread([&] {
      auto entries = table.girdiler.lock();
      other_got_lock = true;
    });
    // Gives the other thread time to take the lock if emit_shortcut_event had already let go of
    // it.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(other_got_lock.load());
  });
  other.join();
  EXPECT_TRUE(other_got_lock.load());
}

}  // namespace
