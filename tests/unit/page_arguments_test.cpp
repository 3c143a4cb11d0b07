/*
 * Tests read_muted and read_kisayollar_argument, which take an IPC invoke body and return the
 * named argument or an error string. Each error is a fixed prefix naming the argument and the
 * command, followed by a reason worded for each kind of failure. A bytes payload is refused before
 * its content is read. The Kisayollar argument is taken either as an object with ptt, mik and
 * kulaklik or as an array of three strings in that order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/lib/page_arguments.hpp"

namespace {

using melvo_lib::Kisayollar;
using melvo_lib::read_kisayollar_argument;
using melvo_lib::read_muted;

// nlohmann's parse throws on text that is not JSON, so every case text must be valid JSON.
trellis::InvokeBody json_body(std::string_view text) { return nlohmann::json::parse(text); }

// Puts the text's bytes in the byte-vector alternative, so even text that reads as a valid call
// arrives as bytes and not as JSON.
trellis::InvokeBody bytes_body(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Every error begins with one of these prefixes; the cases list only what follows it.
const std::string muted_prefix = "invalid args `muted` for command `mikrofon_etiketi`: ";
const std::string kisayollar_prefix = "invalid args `kisayollar` for command `kisayollari_ayarla`: ";

TEST(ReadMuted, TakesOnlyTheBooleanLiterals) {
  // Comparing the expected with a bool passes only when it holds that value; an error never equals
  // either literal.
  EXPECT_EQ(read_muted(json_body(R"({"muted":true})")), true);
  EXPECT_EQ(read_muted(json_body(R"({"muted":false})")), false);
  // Other members are not looked at, whatever they hold.
  EXPECT_EQ(read_muted(json_body(R"({"a":null,"muted":true,"z":[1,{}]})")), true);
}

TEST(ReadMuted, RefusesEverythingElseWithTheWholeText) {
  struct Case {
    std::string_view arguments;
    std::string reason;
  };
  const Case cases[] = {
      {R"({"muted":"true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"muted":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"muted":0})", "invalid type: integer `0`, expected a boolean"},
      {R"({"muted":-1})", "invalid type: integer `-1`, expected a boolean"},
      {R"({"muted":1.0})", "invalid type: floating point `1.0`, expected a boolean"},
      {R"({"muted":null})", "invalid type: null, expected a boolean"},
      {R"({"muted":[true]})", "invalid type: sequence, expected a boolean"},
      {R"({"muted":{"muted":true}})", "invalid type: map, expected a boolean"},
      {R"({})", "command mikrofon_etiketi missing required key muted"},
      {R"({"Muted":true})", "command mikrofon_etiketi missing required key muted"},
      {R"({"muted ":true})", "command mikrofon_etiketi missing required key muted"},
      {R"({"kisayollar":true})", "command mikrofon_etiketi missing required key muted"},
      {R"([true])", "command mikrofon_etiketi missing required key muted"},
      {R"("muted")", "command mikrofon_etiketi missing required key muted"},
      {R"(true)", "command mikrofon_etiketi missing required key muted"},
      {R"(null)", "command mikrofon_etiketi missing required key muted"},
  };
  // SCOPED_TRACE shows which arguments failed, because ASSERT ends the whole loop at the first
  // case that unexpectedly succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto result = read_muted(json_body(c.arguments));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), muted_prefix + c.reason);
  }
}

TEST(ReadMuted, RefusesABytesPayload) {
  // The empty payload and a payload that holds valid JSON get the same error, so the body's type
  // is checked before its content.
  for (const std::string_view payload : {"", R"({"muted":true})"}) {
    const auto result = read_muted(bytes_body(payload));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              muted_prefix +
                  "command mikrofon_etiketi expected a value for key muted but the IPC call "
                  "used a bytes payload");
  }
}

// ASSERT here returns only from this helper, so a failing case does not stop the caller's loop.
// The streamed error() is evaluated only when the assertion fails, which is when the expected
// holds an error.
void expect_record(const std::expected<Kisayollar, std::string>& result, std::string_view ptt,
                   std::string_view mik, std::string_view kulaklik) {
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->ptt, ptt);
  EXPECT_EQ(result->mik, mik);
  EXPECT_EQ(result->kulaklik, kulaklik);
}

TEST(ReadKisayollar, ReadsBothForms) {
  struct Case {
    std::string_view arguments;
    std::string_view ptt, mik, kulaklik;
  };
  // Valid forms: an object with the three names, whatever other members it has and whatever order
  // its keys come in, or an array of exactly three strings. Every string is copied unchanged,
  // including empty ones.
  const Case cases[] = {
      {R"({"kisayollar":{"ptt":"Ctrl+Shift+A","mik":"Alt+M","kulaklik":"F9"}})",
       "Ctrl+Shift+A", "Alt+M", "F9"},
      // Extra members are ignored whatever they hold, and keys that sort
      // between the three names change nothing.
      {R"({"kisayollar":{"ptt":"a","mik":"b","kulaklik":"c","x":5}})", "a", "b", "c"},
      {R"({"kisayollar":{"a":null,"kulaklik":"c","l":[],"mik":"b","n":{},"ptt":"a","q":1.5,"PTT":7}})",
       "a", "b", "c"},
      {R"({"kisayollar":{"ptt":"","mik":"","kulaklik":""}})", "", "", ""},
      {R"({"other":1,"kisayollar":{"ptt":"a","mik":"b","kulaklik":"c"}})", "a", "b", "c"},
      // Texts are copied byte for byte: blanks, non-ASCII and escapes kept.
      {R"({"kisayollar":{"ptt":" shift + ctrl + a ","mik":"Ş\u00e7","kulaklik":"\"\\\n"}})",
       " shift + ctrl + a ", "Şç", "\"\\\n"},
      {R"({"kisayollar":["a","b","c"]})", "a", "b", "c"},
      {R"({"kisayollar":["","",""]})", "", "", ""},
  };
  // Each case is traced by its arguments, because a failure inside expect_record does not show
  // which row it came from.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    expect_record(read_kisayollar_argument(json_body(c.arguments)), c.ptt, c.mik, c.kulaklik);
  }
}

TEST(ReadKisayollar, RefusesBadValuesWithTheWholeText) {
  struct Case {
    std::string_view arguments;
    std::string reason;
  };
  // In the object form, member types are checked in byte order of the keys, while a missing field
  // is reported in the order ptt, mik, kulaklik. In the array form, elements are checked as they
  // are read. A short array gets the length error only when none of its elements is wrong, so [7]
  // reports the integer. A long array gets the length error with its full length, and its fourth
  // element is never checked, so 4 and null there change nothing, while 2.5 at the third place is
  // still reported.
  const Case cases[] = {
      // Neither object nor array.
      {R"({"kisayollar":"Ctrl+A"})", R"(invalid type: string "Ctrl+A", expected struct Kisayollar)"},
      {R"({"kisayollar":null})", "invalid type: null, expected struct Kisayollar"},
      {R"({"kisayollar":true})", "invalid type: boolean `true`, expected struct Kisayollar"},
      {R"({"kisayollar":3})", "invalid type: integer `3`, expected struct Kisayollar"},
      // Object form: members are visited in byte order of their keys, so
      // "kulaklik" is reported before "ptt".
      {R"({"kisayollar":{"ptt":5,"mik":"b","kulaklik":null,"x":5}})",
       "invalid type: null, expected a string"},
      {R"({"kisayollar":{"ptt":5,"mik":"b","kulaklik":"c"}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"kisayollar":{"ptt":true,"mik":["b"]}})", "invalid type: sequence, expected a string"},
      // A wrong member is reported before a missing one.
      {R"({"kisayollar":{"mik":{}}})", "invalid type: map, expected a string"},
      {R"({"kisayollar":{}})", "missing field `ptt`"},
      {R"({"kisayollar":{"mik":"b"}})", "missing field `ptt`"},
      {R"({"kisayollar":{"ptt":"a","mik":"b"}})", "missing field `kulaklik`"},
      {R"({"kisayollar":{"ptt":"a","kulaklik":"c"}})", "missing field `mik`"},
      {R"({"kisayollar":{"PTT":"a","Mik":"b","KULAKLIK":"c"}})", "missing field `ptt`"},
      {R"({"kisayollar":{"ptt ":"a","mik":"b","kulaklik":"c"}})", "missing field `ptt`"},
      // Array form.
      {R"({"kisayollar":[]})", "invalid length 0, expected struct Kisayollar with 3 elements"},
      {R"({"kisayollar":["a"]})", "invalid length 1, expected struct Kisayollar with 3 elements"},
      {R"({"kisayollar":["a","b"]})", "invalid length 2, expected struct Kisayollar with 3 elements"},
      {R"({"kisayollar":[7]})", "invalid type: integer `7`, expected a string"},
      {R"({"kisayollar":["a",null,"c"]})", "invalid type: null, expected a string"},
      {R"({"kisayollar":["a","b",2.5,"d"]})", "invalid type: floating point `2.5`, expected a string"},
      {R"({"kisayollar":["a","b","c","d"]})", "invalid length 4, expected fewer elements in array"},
      {R"({"kisayollar":["a","b","c",4]})", "invalid length 4, expected fewer elements in array"},
      {R"({"kisayollar":["a","b","c",null,{},[]]})",
       "invalid length 6, expected fewer elements in array"},
      // The lookup.
      {R"({})", "command kisayollari_ayarla missing required key kisayollar"},
      {R"({"Kisayollar":["a","b","c"]})",
       "command kisayollari_ayarla missing required key kisayollar"},
      {R"({"ptt":"a","mik":"b","kulaklik":"c"})",
       "command kisayollari_ayarla missing required key kisayollar"},
      {R"([["a","b","c"]])", "command kisayollari_ayarla missing required key kisayollar"},
      {R"(null)", "command kisayollari_ayarla missing required key kisayollar"},
  };
  // Each reason is compared after the prefix, so any change in wording breaks the matching case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto result = read_kisayollar_argument(json_body(c.arguments));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kisayollar_prefix + c.reason);
  }
}

TEST(ReadKisayollar, RefusesABytesPayload) {
  // The bytes hold a well-formed call, yet it is refused because only the body's type is looked
  // at.
  const auto result = read_kisayollar_argument(bytes_body(R"({"kisayollar":["a","b","c"]})"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            kisayollar_prefix +
                "command kisayollari_ayarla expected a value for key kisayollar but the IPC call "
                "used a bytes payload");
}

}  // namespace
