/*
 * Tests text_form, which renders a shortcut as "HotKey { mods: Modifiers(...), key: ..., id: ...
 * }". Named modifier bits are listed in the fixed order ALT, CONTROL, SHIFT, SUPER, whatever order
 * the input text used. An empty set prints as 0x0, unnamed bits print as one hex value, and a key
 * number outside the table prints as a bare number. A last test covers make_shortcut's id and
 * checks that equality compares modifiers, key and id.
 */
#include <gtest/gtest.h>

#include "shortcut_printers.hpp"
#include "trellis/shortcuts/shortcut.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"

namespace {

using trellis::make_shortcut;
using trellis::Shortcut;
using trellis::ShortcutKey;
using trellis::text_form;

TEST(ShortcutTextForm, ListsModifiersInFixedOrder) {
  EXPECT_EQ(text_form(*trellis::parse_shortcut("Ctrl+Shift+A")),
            "HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }");
  EXPECT_EQ(text_form(*trellis::parse_shortcut("Shift+Ctrl+A")),
            "HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }");
  EXPECT_EQ(text_form(*trellis::parse_shortcut("Super+Shift+Ctrl+Alt+MediaPlay")),
            "HotKey { mods: Modifiers(ALT | CONTROL | SHIFT | SUPER), key: MediaPlay, id: 571015375 }");
  // NumPlus is an alias, so the canonical NumpadAdd name is shown. The id is 0x2000 << 16 plus 94,
  // which is 536871006.
  EXPECT_EQ(text_form(*trellis::parse_shortcut("Cmd+NumPlus")),
            "HotKey { mods: Modifiers(SUPER), key: NumpadAdd, id: 536871006 }");
}

TEST(ShortcutTextForm, EmptySetShowsZero) {
  EXPECT_EQ(text_form(*trellis::parse_shortcut("a")), "HotKey { mods: Modifiers(0x0), key: KeyA, id: 19 }");
  EXPECT_EQ(text_form(*trellis::parse_shortcut("`")), "HotKey { mods: Modifiers(0x0), key: Backquote, id: 0 }");
}

// Values the parse never makes still get a faithful text.
TEST(ShortcutTextForm, ShowsBitsAndNumbersWithoutNames) {
  // 0x4 and 0x100 have no names, so they are combined into 0x104 after CONTROL. The id uses all of
  // 0x10C: 0x10C << 16 plus 19 is 17563667.
  EXPECT_EQ(text_form(make_shortcut(trellis::modifier_control | 0x4 | 0x100, ShortcutKey::KeyA)),
            "HotKey { mods: Modifiers(CONTROL | 0x104), key: KeyA, id: 17563667 }");
  EXPECT_EQ(text_form(Shortcut{0, static_cast<ShortcutKey>(16), 16}),
            "HotKey { mods: Modifiers(0x0), key: 16, id: 16 }");
}

TEST(Shortcut, IdentifierAndEquality) {
  const Shortcut control_k = make_shortcut(trellis::modifier_control, ShortcutKey::KeyK);
  // 0x8 << 16 plus KeyK's 29 gives 524317. Changing any one of the three fields breaks equality.
  EXPECT_EQ(control_k, (Shortcut{0x8, ShortcutKey::KeyK, 524317}));
  EXPECT_NE(control_k, (Shortcut{0x8, ShortcutKey::KeyK, 524318}));
  EXPECT_NE(control_k, (Shortcut{0x1, ShortcutKey::KeyK, 524317}));
  EXPECT_NE(control_k, (Shortcut{0x8, ShortcutKey::KeyL, 524317}));
  // make_shortcut can run at compile time. 0x2000 << 16 plus 29 gives 536870941.
  static_assert(make_shortcut(trellis::modifier_super, ShortcutKey::KeyK).id == 536870941);
}

}  // namespace
