/*
 * Checks the JSON text written for the page. json_string must escape each string so that
 * nlohmann::json parses it back to the same bytes. write_json must render KisayolSonucu and
 * KisayolOlayi objects, and lists of results, as compact JSON with members in a fixed order. Every
 * expectation is an exact string, so spacing and member order are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/lib/json_string.hpp"
#include "src/lib/kisayol_olayi.hpp"
#include "src/lib/kisayol_sonucu.hpp"

namespace {

using melvo_lib::json_string;
using melvo_lib::KisayolOlayi;
using melvo_lib::KisayolSonucu;
using melvo_lib::write_json;

// Each case is checked twice: the written text must match exactly, and parsing it back must give
// the input again, so an escape that changes the meaning fails even when its form looks right.
TEST(JsonString, EscapesAsThePageReadsIt) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The NUL case is built with an explicit length of 3, because a plain literal would end at the
  // NUL and test only "a".
  const Case cases[] = {
      {"", R"("")"},
      {"ptt", R"("ptt")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x01\x0b\x1b\x1f", R"("\u0001\u000b\u001b\u001f")"},
      // Only controls below 0x20 are escaped: DEL, C1 controls, non-ASCII
      // and the solidus stay as they are, in UTF-8.
      {"\x7f", "\"\x7f\""},
      {"\u0085", "\"\u0085\""},
      {"a/b", R"("a/b")"},
      {"Tus dizisi cozulemedi: Ş é \U0001F600 \u2028", "\"Tus dizisi cozulemedi: Ş é \U0001F600 \u2028\""},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels any failure with the expected JSON, since the cases have no names of
    // their own.
    SCOPED_TRACE(c.json);
    const std::string written = json_string(c.text);
    EXPECT_EQ(written, c.json);
    EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.text);
  }
}

// Invalid bytes must not throw. The lone 0xFF and the truncated lead byte 0xC3 at the end each
// become one U+FFFD, written as its three UTF-8 bytes EF BF BD, as the parse check confirms.
TEST(JsonString, WritesInvalidUtf8AsReplacementCharacters) {
  std::string written;
  ASSERT_NO_THROW(written = json_string("a\xFF" "b\xC3"));
  EXPECT_EQ(written, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
  EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), "a\uFFFDb\uFFFD");
}

// An absent sebep is left out entirely, while an empty but present one is written as "sebep":"",
// so the JSON keeps optional-missing and empty apart.
TEST(KisayolSonucuJson, WritesMembersInFieldOrderAndLeavesOutAnAbsentReason) {
  EXPECT_EQ(write_json(KisayolSonucu{"ptt", true, std::nullopt}), R"({"ad":"ptt","kayitli":true})");
  EXPECT_EQ(write_json(KisayolSonucu{"mik", false, std::nullopt}), R"({"ad":"mik","kayitli":false})");
  EXPECT_EQ(write_json(KisayolSonucu{"kulaklik", false, std::string()}),
            R"({"ad":"kulaklik","kayitli":false,"sebep":""})");
  EXPECT_EQ(write_json(KisayolSonucu{"kulaklik", false,
                                     "Tus dizisi cozulemedi: Couldn't recognize \"\" as a valid key"}),
            R"({"ad":"kulaklik","kayitli":false,"sebep":"Tus dizisi cozulemedi: Couldn't recognize \"\" as a valid key"})");
}

// Lists are written with no spaces between elements. Each element keeps its own absent or present
// sebep, an empty vector gives [], and a one-element vector is still bracketed.
TEST(KisayolSonucuJson, WritesAListCompactly) {
  const std::vector<KisayolSonucu> all_registered{
      {"ptt", true, std::nullopt}, {"mik", true, std::nullopt}, {"kulaklik", true, std::nullopt}};
  EXPECT_EQ(write_json(all_registered),
            R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":true},{"ad":"kulaklik","kayitli":true}])");

  const std::vector<KisayolSonucu> mixed{{"ptt", false, "HotKey already registered: a\tb"},
                                         {"mik", true, std::nullopt},
                                         {"kulaklik", false, "x/y"}};
  EXPECT_EQ(write_json(mixed),
            R"([{"ad":"ptt","kayitli":false,"sebep":"HotKey already registered: a\tb"},)"
            R"({"ad":"mik","kayitli":true},{"ad":"kulaklik","kayitli":false,"sebep":"x/y"}])");

  EXPECT_EQ(write_json(std::vector<KisayolSonucu>{}), "[]");
  EXPECT_EQ(write_json(std::vector<KisayolSonucu>{{"ptt", true, std::nullopt}}),
            R"([{"ad":"ptt","kayitli":true}])");
}

// The last case shows that both members go through the same escaping as json_string.
TEST(KisayolOlayiJson, WritesTwoMembersAdFirst) {
  EXPECT_EQ(write_json(KisayolOlayi{"ptt", "Pressed"}), R"({"ad":"ptt","durum":"Pressed"})");
  EXPECT_EQ(write_json(KisayolOlayi{"ptt", "Released"}), R"({"ad":"ptt","durum":"Released"})");
  EXPECT_EQ(write_json(KisayolOlayi{"kulaklik", "Released"}),
            R"({"ad":"kulaklik","durum":"Released"})");
  EXPECT_EQ(write_json(KisayolOlayi{"a\"b", "\n"}), R"({"ad":"a\"b","durum":"\n"})");
}

}  // namespace
