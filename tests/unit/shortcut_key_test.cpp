/*
 * Checks the shortcut key table. There are 117 keys in ascending number order, each with a
 * distinct non-empty name, and numbers outside the table have an empty name. There are 193
 * accepted names, including aliases. Each is stored upper case and fits within
 * longest_shortcut_key_name. Each is found exactly by find_shortcut_key, and each parses
 * case-insensitively both alone and after Shift. Sampled key numbers and canonical names are
 * pinned, because the numbers are built into shortcut ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shortcut_printers.hpp"
#include "trellis/shortcuts/shortcut_key.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"

namespace {

using trellis::ShortcutKey;

// Returns int rather than the uint8_t value, so gtest prints the number instead of a character.
int number(ShortcutKey key) { return static_cast<std::uint8_t>(key); }

TEST(ShortcutKeyTable, HasEveryKeyOnceInNumberOrderWithItsName) {
  const auto keys = trellis::all_shortcut_keys();
  ASSERT_EQ(keys.size(), 117u);
  EXPECT_TRUE(std::ranges::is_sorted(keys, [](ShortcutKey a, ShortcutKey b) { return number(a) < number(b); }));
  // On a sorted range, finding no equal neighbours means every key appears once.
  EXPECT_EQ(std::ranges::adjacent_find(keys), keys.end());
  std::set<std::string_view> names;
  for (ShortcutKey key : keys) {
    EXPECT_FALSE(trellis::key_name(key).empty()) << number(key);
    names.insert(trellis::key_name(key));
  }
  EXPECT_EQ(names.size(), keys.size());
  // Numbers in the gaps of the table are no keys.
  EXPECT_EQ(trellis::key_name(static_cast<ShortcutKey>(16)), "");
  EXPECT_EQ(trellis::key_name(static_cast<ShortcutKey>(255)), "");
}

// Every accepted name reaches its key, in any letter case, alone or after a
// modifier; and every key is reachable.
TEST(ShortcutKeyTable, EveryAcceptedNameReachesItsKey) {
  const auto names = trellis::shortcut_key_names();
  ASSERT_EQ(names.size(), 193u);
  std::set<std::string_view> distinct;
  std::set<ShortcutKey> reached;
  for (const trellis::ShortcutKeyName& entry : names) {
    SCOPED_TRACE(std::string(entry.name));
    distinct.insert(entry.name);
    reached.insert(entry.key);
    EXPECT_LE(entry.name.size(), trellis::longest_shortcut_key_name);
    // Lookup is case-sensitive (see the next test), so names are kept upper case. The parse must
    // upper-case a piece before looking it up.
    EXPECT_TRUE(std::ranges::none_of(entry.name, [](char c) { return std::islower(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(trellis::find_shortcut_key(entry.name), entry.key);

    std::string lower(entry.name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Lower-casing the stored name checks that parse_shortcut upper-cases each piece, both for a
    // lone key and after a modifier.
    EXPECT_EQ(trellis::parse_shortcut(lower), trellis::make_shortcut(0, entry.key));
    EXPECT_EQ(trellis::parse_shortcut("Shift+" + lower),
              trellis::make_shortcut(trellis::modifier_shift, entry.key));
  }
  EXPECT_EQ(distinct.size(), names.size());
  // All 117 keys must be reachable through at least one accepted name.
  EXPECT_EQ(reached.size(), 117u);
}

TEST(ShortcutKeyTable, LookupIsExactAndWantsUpperCase) {
  EXPECT_EQ(trellis::find_shortcut_key("A"), ShortcutKey::KeyA);
  // Lower case, prefixes, extra letters, a leading space, and modifier names all miss. So do
  // "PLUS" and "+", which are not key names.
  for (std::string_view miss : {"a", "", "KEY", "KEYAA", " A", "PLUS", "+", "META", "CTRL"}) {
    EXPECT_EQ(trellis::find_shortcut_key(miss), std::nullopt) << miss;
  }
}

// Key numbers go into registered identifiers, so they are part of the
// contract; one from each stretch of the table.
TEST(ShortcutKeyTable, KeyNumbersAndNames) {
  struct Expected {
    std::string_view text;
    std::string_view name;
    int number;
  };
  // The text is often an alias, for example "Down" or "Esc", while key_name gives the canonical
  // name, for example ArrowDown or Escape.
  const std::vector<Expected> expected = {
      {"`", "Backquote", 0},        {"/", "Slash", 49},         {"0", "Digit0", 5},
      {"9", "Digit9", 14},          {"=", "Equal", 15},         {"a", "KeyA", 19},
      {"z", "KeyZ", 44},            {"-", "Minus", 45},         {"Backspace", "Backspace", 52},
      {"CapsLock", "CapsLock", 53}, {"Enter", "Enter", 57},     {"Space", "Space", 62},
      {"Tab", "Tab", 63},           {"Delete", "Delete", 72},   {"End", "End", 73},
      {"Home", "Home", 75},         {"Insert", "Insert", 76},   {"PageDown", "PageDown", 77},
      {"PageUp", "PageUp", 78},     {"Down", "ArrowDown", 79},  {"Left", "ArrowLeft", 80},
      {"Right", "ArrowRight", 81},  {"Up", "ArrowUp", 82},      {"NumLock", "NumLock", 83},
      {"Num0", "Numpad0", 84},      {"Numpad9", "Numpad9", 93}, {"NumAdd", "NumpadAdd", 94},
      {"NumDecimal", "NumpadDecimal", 99},                      {"NumDivide", "NumpadDivide", 100},
      {"NumEnter", "NumpadEnter", 101},                         {"NumEqual", "NumpadEqual", 102},
      {"NumMultiply", "NumpadMultiply", 109},                   {"NumSubtract", "NumpadSubtract", 113},
      {"Esc", "Escape", 114},       {"PrintScreen", "PrintScreen", 117},
      {"ScrollLock", "ScrollLock", 118},                        {"PauseBreak", "Pause", 119},
      {"MediaPlayPause", "MediaPlayPause", 131},                {"MediaStop", "MediaStop", 133},
      {"MediaTrackNext", "MediaTrackNext", 134},                {"MediaTrackPrev", "MediaTrackPrevious", 135},
      {"VolumeDown", "AudioVolumeDown", 138},                   {"VolumeMute", "AudioVolumeMute", 139},
      {"VolumeUp", "AudioVolumeUp", 140},                       {"F1", "F1", 160},
      {"F24", "F24", 183},          {"MediaPause", "MediaPause", 206},
      {"MediaPlay", "MediaPlay", 207},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::string(e.text));
    const auto parsed = trellis::parse_shortcut(e.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(number(parsed->key), e.number);
    // With no modifiers, the id equals the key number; for example F1 is 160.
    EXPECT_EQ(parsed->id, static_cast<std::uint32_t>(e.number));
    EXPECT_EQ(trellis::key_name(parsed->key), e.name);
  }
}

}  // namespace
