/*
 * Tests parse_shortcut. It splits text on '+', trims Unicode white space from each piece when
 * there are several, and upper-cases with full root-locale case mapping. It then accepts modifier
 * names and aliases followed by exactly one key. Failures carry a kind and a text. For an empty
 * piece or a bad layout, the text is the whole input; for an unknown name, it is the trimmed
 * piece. Further tests pin sample ids, exact messages, and, when ICU is present, that trimming
 * matches ICU's White_Space property over every code point.
 */
#include <gtest/gtest.h>

// ICU is the oracle of the Unicode properties where it is there (not in the
// Windows cross build).
#if __has_include(<unicode/uchar.h>)
#define MELVO_HAVE_ICU 1
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#endif

#include <string>
#include <vector>

#include "shortcut_printers.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"

namespace {

using trellis::make_shortcut;
using trellis::modifier_alt;
using trellis::modifier_control;
using trellis::modifier_shift;
using trellis::modifier_super;
using trellis::parse_shortcut;
using trellis::Shortcut;
using trellis::ShortcutKey;
using trellis::ShortcutParseError;
using Kind = ShortcutParseError::Kind;

struct ParsedCase {
  std::string text;
  Shortcut expected;
};

TEST(ParseShortcut, AcceptedTexts) {
  const Shortcut control_shift_a = make_shortcut(modifier_control | modifier_shift, ShortcutKey::KeyA);
  const Shortcut a = make_shortcut(0, ShortcutKey::KeyA);
  const Shortcut control_k = make_shortcut(modifier_control, ShortcutKey::KeyK);
  const Shortcut super_k = make_shortcut(modifier_super, ShortcutKey::KeyK);
  const Shortcut control_a = make_shortcut(modifier_control, ShortcutKey::KeyA);
  const Shortcut control_numpad_add = make_shortcut(modifier_control, ShortcutKey::NumpadAdd);
  // Repeated modifiers merge, as in "Ctrl+Ctrl+A". CmdOrCtrl and its spellings mean control; Cmd,
  // Command and Super mean super; Option means alt.
  const std::vector<ParsedCase> cases = {
      {"Ctrl+Shift+A", control_shift_a},
      {"ctrl + shift + a", control_shift_a},
      {"Shift+CONTROL+KeyA", control_shift_a},
      {"control +shift+ keya", control_shift_a},
      {"A", a},
      {"keya", a},
      {"F9", make_shortcut(0, ShortcutKey::F9)},
      {"CmdOrCtrl+K", control_k},
      {"CmdOrControl+K", control_k},
      {"CommandOrCtrl+K", control_k},
      {"CommandOrControl+K", control_k},
      {"Cmd+K", super_k},
      {"Command+K", super_k},
      {"Super+K", super_k},
      {"Option+K", make_shortcut(modifier_alt, ShortcutKey::KeyK)},
      {"ALT+k", make_shortcut(modifier_alt, ShortcutKey::KeyK)},
      {"Ctrl+ A ", control_a},
      {"Ctrl+Ctrl+A", control_a},
      {"cTrL+eScApE", make_shortcut(modifier_control, ShortcutKey::Escape)},
      {"Ctrl+Esc", make_shortcut(modifier_control, ShortcutKey::Escape)},
      {"Ctrl+NumAdd", control_numpad_add},
      {"Ctrl+NumPlus", control_numpad_add},
      {"Ctrl+NumpadAdd", control_numpad_add},
      {"Ctrl+NumpadPlus", control_numpad_add},
      {"Ctrl+`", make_shortcut(modifier_control, ShortcutKey::Backquote)},
      {"Ctrl+\\", make_shortcut(modifier_control, ShortcutKey::Backslash)},
      {"Ctrl+'", make_shortcut(modifier_control, ShortcutKey::Quote)},
      {"Alt+-", make_shortcut(modifier_alt, ShortcutKey::Minus)},
      {"Ctrl+Alt+Shift+Super+MediaPlay",
       make_shortcut(modifier_alt | modifier_control | modifier_shift | modifier_super, ShortcutKey::MediaPlay)},
      // Full Unicode upper-casing in the root locale, not ASCII alone and not Turkish.
      {"Ctrl+\u0131", make_shortcut(modifier_control, ShortcutKey::KeyI)},
      {"Sh\u0131ft+A", make_shortcut(modifier_shift, ShortcutKey::KeyA)},
      {"Ctrl+i", make_shortcut(modifier_control, ShortcutKey::KeyI)},
      {"Ctrl+\u017F", make_shortcut(modifier_control, ShortcutKey::KeyS)},
      // White space beyond ASCII is trimmed too, from either end of a piece.
      {"\tCtrl\n+\u2029A\u00A0", control_a},
      {"\u3000Ctrl\u205F+\u0085A\u1680\u200A", control_a},
      {"Ctrl+" + std::string(200, ' ') + "A" + std::string(200, ' '), control_a},
  };
  for (const ParsedCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_shortcut(c.text);
    ASSERT_TRUE(parsed.has_value()) << trellis::message(parsed.error());
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(ParseShortcut, ValuesOfTheWorkedExamples) {
  // The id is the modifier bits shifted left by 16 plus the key number. For example, control|shift
  // is 0x208, so 0x208 << 16 is 34078720, and KeyA adds 19 to give 34078739.
  EXPECT_EQ(parse_shortcut("Ctrl+Shift+A"), (Shortcut{0x208, ShortcutKey::KeyA, 34078739}));
  EXPECT_EQ(parse_shortcut("A"), (Shortcut{0, ShortcutKey::KeyA, 19}));
  EXPECT_EQ(parse_shortcut("F9")->id, 168u);
  EXPECT_EQ(parse_shortcut("Ctrl+Alt+Shift+Super+MediaPlay"),
            (Shortcut{0x2209, ShortcutKey::MediaPlay, 571015375}));
}

struct RejectedCase {
  std::string text;
  Kind kind;
  std::string carried;
};

TEST(ParseShortcut, RejectedTexts) {
  // "Shift" alone fails as an unknown key, while "Ctrl+Shift" is a bad layout. A lone piece is
  // looked up only as a key, and a modifier cannot end a longer text.
  const std::vector<RejectedCase> cases = {
      {"", Kind::UnrecognisedKey, ""},
      // A single piece is not trimmed.
      {" A", Kind::UnrecognisedKey, " A"},
      {"Shift", Kind::UnrecognisedKey, "Shift"},
      {"Ctrl+Shift", Kind::BadFormat, "Ctrl+Shift"},
      {"Ctrl+", Kind::EmptyPiece, "Ctrl+"},
      {"+A", Kind::EmptyPiece, "+A"},
      {"+", Kind::EmptyPiece, "+"},
      {"Ctrl++", Kind::EmptyPiece, "Ctrl++"},
      {"Ctrl+ +A", Kind::EmptyPiece, "Ctrl+ +A"},
      {"Ctrl+\u3000+A", Kind::EmptyPiece, "Ctrl+\u3000+A"},
      {"Ctrl+A+B", Kind::BadFormat, "Ctrl+A+B"},
      {"A+Ctrl", Kind::BadFormat, "A+Ctrl"},
      // The empty check comes before the second-key check, and that one
      // before the name lookup.
      {"Ctrl+A+", Kind::EmptyPiece, "Ctrl+A+"},
      {"Ctrl+A+Foo", Kind::BadFormat, "Ctrl+A+Foo"},
      {"Ctrl+Foo", Kind::UnrecognisedKey, "Foo"},
      {"Ctrl+ Foo ", Kind::UnrecognisedKey, "Foo"},
      {"Foo+Ctrl+A", Kind::UnrecognisedKey, "Foo"},
      {"Meta+A", Kind::UnrecognisedKey, "Meta"},
      {"Win+A", Kind::UnrecognisedKey, "Win"},
      {"Windows+A", Kind::UnrecognisedKey, "Windows"},
      {"Ctrl+Plus", Kind::UnrecognisedKey, "Plus"},
      {"Ctrl+\u00DF", Kind::UnrecognisedKey, "\u00DF"},
      {"Ctrl+F25", Kind::UnrecognisedKey, "F25"},
      {"Ctrl+" + std::string(100, 'A'), Kind::UnrecognisedKey, std::string(100, 'A')},
      // Zero-width space and BOM have no White_Space property.
      {"Ctrl+\u200BA", Kind::UnrecognisedKey, "\u200BA"},
      {"Ctrl+\uFEFFA", Kind::UnrecognisedKey, "\uFEFFA"},
      // Bytes that are not UTF-8 stay as they are and name nothing; a lone
      // lead or continuation byte of a white-space character is not trimmed.
      {"\xFF", Kind::UnrecognisedKey, "\xFF"},
      {"Ctrl+\xFF", Kind::UnrecognisedKey, "\xFF"},
      {"Ctrl+A\xC2", Kind::UnrecognisedKey, "A\xC2"},
      {"Ctrl+\x85" "A", Kind::UnrecognisedKey, "\x85" "A"},
      {"Ctrl+\xE3\x80" "A", Kind::UnrecognisedKey, "\xE3\x80" "A"},
      {"\xC0\xAB" "A", Kind::UnrecognisedKey, "\xC0\xAB" "A"},
      {std::string("Ctrl+A\0", 7), Kind::UnrecognisedKey, std::string("A\0", 2)},
  };
  for (const RejectedCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_shortcut(c.text);
    // Prints the wrongly produced shortcut, and only when the assertion fails.
    ASSERT_FALSE(parsed.has_value()) << trellis::text_form(*parsed);
    EXPECT_EQ(parsed.error(), (ShortcutParseError{c.kind, c.carried}));
  }
}

TEST(ParseShortcut, MessagesAreExact) {
  // The message quotes the carried text, so the empty input shows as an empty quoted pair and
  // "Ctrl+ Foo " shows as the trimmed Foo.
  EXPECT_EQ(trellis::message(parse_shortcut("").error()),
            "Couldn't recognize \"\" as a valid key for hotkey, if you feel like it should be, please report "
            "this to https://issues.melvo.example/desktop");
  EXPECT_EQ(trellis::message(parse_shortcut("Ctrl+ Foo ").error()),
            "Couldn't recognize \"Foo\" as a valid key for hotkey, if you feel like it should be, please report "
            "this to https://issues.melvo.example/desktop");
  EXPECT_EQ(trellis::message(parse_shortcut("Ctrl+").error()), "Found empty token while parsing hotkey: Ctrl+");
  EXPECT_EQ(trellis::message(parse_shortcut("Ctrl+Shift").error()),
            "Invalid hotkey format: \"Ctrl+Shift\", an hotkey should have the modifiers first and only one main "
            "key, for example: \"Shift + Alt + K\"");
  // Carried text goes in without escaping.
  EXPECT_EQ(trellis::message(parse_shortcut(" \"x\"+\\ ").error()),
            "Couldn't recognize \"\"x\"\" as a valid key for hotkey, if you feel like it should be, please "
            "report this to https://issues.melvo.example/desktop");
}

#ifdef MELVO_HAVE_ICU
// The trimmed characters are exactly those with ICU's White_Space property.
TEST(ParseShortcut, TrimsExactlyTheUnicodeWhiteSpace) {
  int trimmed = 0;
  // Surrogates are skipped because they have no UTF-8 form. '+' is skipped because it is the
  // separator. The character sits on both sides of "A", so the parse succeeds only if it is
  // trimmed from both ends.
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c == '+') continue;
    std::string character;
    icu::UnicodeString(c).toUTF8String(character);
    const std::string text = "Ctrl+" + character + "A" + character;
    const bool white_space = u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
    trimmed += white_space ? 1 : 0;
    EXPECT_EQ(parse_shortcut(text).has_value(), white_space) << "U+" << std::hex << c;
  }
  // 25 code points carry White_Space in the ICU in use; a different count means the trim set and
  // ICU disagree.
  EXPECT_EQ(trimmed, 25);
}
#endif

}  // namespace
