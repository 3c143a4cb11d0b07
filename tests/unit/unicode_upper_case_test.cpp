/*
 * Checks unicode_upper_case against full Unicode upper-casing. ASCII is upper-cased, characters
 * whose upper case is ASCII expand as the full mapping says, other characters such as U+00E9 map
 * as usual, and invalid UTF-8 becomes U+FFFD. parse_shortcut is then checked to read such pieces
 * as key and modifier names. When ICU's headers are present, every code point is scanned to prove
 * that the list of ASCII-producing characters is complete.
 */
#include "trellis/text/unicode_upper_case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if __has_include(<unicode/unistr.h>)
#include <unicode/unistr.h>
#endif

#include "trellis/shortcuts/shortcut_parse.hpp"

namespace {

using trellis::unicode_upper_case;

struct UpperCase {
  std::string text;
  std::string upper;
};

// What every system's implementation must give: the characters whose full
// upper case is ASCII, and bytes that are not UTF-8.
TEST(UnicodeUpperCase, MapsToAsciiAsTheFullUnicodeMappingDoes) {
  // Sharp s and the ligatures expand to two or three letters, which a one-to-one mapping could not
  // give. In the last two cases, a byte that never starts UTF-8 and a cut-off two-byte sequence
  // each become one U+FFFD.
  const std::vector<UpperCase> cases{
      {"", ""},
      {"ctrl+Shift", "CTRL+SHIFT"},
      {"mediaplay 09[]`\\", "MEDIAPLAY 09[]`\\"},
      {"\u0131", "I"},             // dotless i
      {"\u017F", "S"},             // long s
      {"\u00DF", "SS"},            // sharp s
      {"\uFB00\uFB01\uFB02", "FFFIFL"},
      {"\uFB03\uFB04", "FFIFFL"},
      {"\uFB05\uFB06", "STST"},
      {"media\uFB06op", "MEDIASTOP"},
      {"\u00E9", "\u00C9"},
      {"\xFF", "\uFFFD"},
      {"a\xC3", "A\uFFFD"},
  };
  for (const UpperCase& c : cases) {
    // The trace shows the input text when a case fails.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(unicode_upper_case(c.text), c.upper);
  }
}

TEST(UnicodeUpperCase, PiecesThatUpperCaseToANameNameIt) {
  EXPECT_EQ(trellis::parse_shortcut("Ctrl+Media\uFB06op").value().key, trellis::ShortcutKey::MediaStop);
  EXPECT_EQ(trellis::parse_shortcut("Sh\u0131ft+\u017F").value(),
            trellis::make_shortcut(trellis::modifier_shift, trellis::ShortcutKey::KeyS));
  // Sharp s upper-cases to SS, and a shortcut with that key is refused.
  EXPECT_FALSE(trellis::parse_shortcut("Ctrl+\u00DF").has_value());
}

#if __has_include(<unicode/unistr.h>)
// The list above is all there is: no other character upper-cases to ASCII.
TEST(UnicodeUpperCase, NoOtherCharacterUpperCasesToAscii) {
  const std::u32string expected{U'\u00DF', U'\u0131', U'\u017F', U'\uFB00', U'\uFB01',
                                U'\uFB02', U'\uFB03', U'\uFB04', U'\uFB05', U'\uFB06'};
  std::u32string found;
  // Every code point from 0x80 up is checked; the surrogates are skipped because they have no
  // UTF-8 form of their own.
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string character;
    icu::UnicodeString(c).toUTF8String(character);
    const std::string upper = unicode_upper_case(character);
    bool ascii = true;
    // ascii starts true, so an empty result would also be listed.
    for (char byte : upper) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
    if (ascii) found.push_back(static_cast<char32_t>(c));
  }
  EXPECT_EQ(found, expected);
}
#endif

}  // namespace
