/*
 * Tests three parts of the page channel. well_formed_json_text turns lone surrogate escapes and
 * bytes that are not UTF-8 into U+FFFD, and leaves a good text where it is. read_page_call takes a
 * message only when its "key" equals this run's key, and reads "cmd" together with either "args"
 * as JSON or "bytes" as a byte vector. UnansweredCalls holds at most per_page pending calls for
 * each page, and runs each held call's release callback when the page is forgotten or the holder
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "trellis/page/page_channel.hpp"
#include "trellis/page/unanswered_calls.hpp"
#include "trellis/text/well_formed_json.hpp"

namespace {

using nlohmann::json;
using trellis::detail::read_page_call;

// The run's key that every accepted message must carry exactly.
constexpr const char* key = "0123456789abcdef";

// The view returned may point into storage, which dies at return, so it is copied into a string
// first.
std::string repaired(const std::string& text) {
  std::string storage;
  return std::string(trellis::well_formed_json_text(text, storage));
}

TEST(WellFormedJsonText, ReplacesLoneSurrogatesAndBytesThatAreNotUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"a":"plain"})", R"({"a":"plain"})"},
      {R"("\ud800")", R"("\uFFFD")"},
      {R"("\uDBFFx")", R"("\uFFFDx")"},
      {R"("\udc00")", R"("\uFFFD")"},
      {R"("\ud800\ud800")", R"("\uFFFD\uFFFD")"},
      {R"("\udc00\ud800")", R"("\uFFFD\uFFFD")"},
      {R"("\ud800\u0041")", R"("\uFFFD\u0041")"},
      {R"("a\ud800)", R"("a\uFFFD)"},
      // Pairs, other escapes and an escaped backslash before "u" stay.
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
      {R"("\\ud800")", R"("\\ud800")"},
      {R"("\"\n\u00e9")", R"("\"\n\u00e9")"},
      {R"("\ud8")", R"("\ud8")"},
      {"\"\xC3\xA9 \xF0\x9F\x98\x80\"", "\"\xC3\xA9 \xF0\x9F\x98\x80\""},
      {"\"a\xFF" "b\"", "\"a\xEF\xBF\xBD" "b\""},
      {"\"\xED\xA0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xC3\"", "\"\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repaired(c.text), c.expected);
  }
}

TEST(WellFormedJsonText, LeavesAGoodTextWhereItIs) {
  const std::string text = R"({"key":"k","cmd":"x","args":{"muted":true}})";
  std::string storage;
  // Equal data pointers show that the view is into the input itself and that nothing was copied.
  EXPECT_EQ(trellis::well_formed_json_text(text, storage).data(), text.data());
  EXPECT_TRUE(storage.empty());
}

// command_json and args_json are spliced in as raw JSON, so a case can slip extra members or a
// stray brace in through them.
std::string call_message(const std::string& command_json, const std::string& args_json) {
  return std::string(R"({"key":")") + key + R"(","cmd":)" + command_json + R"(,"args":)" + args_json + "}";
}

TEST(ReadPageCall, ReadsEveryTextAPageCanWrite) {
  struct Case {
    std::string message;
    std::string command;
    json args;
  };
  // These cover escaped quotes, null or array args, repaired surrogates and bytes, another order
  // and spacing, and a missing "args", which is read as an empty object.
  const Case cases[] = {
      {call_message(R"("plugin:app|version")", "{}"), "plugin:app|version", json::object()},
      {call_message(R"("mikrofon_etiketi")", R"({"muted":true})"), "mikrofon_etiketi", {{"muted", true}}},
      {call_message(R"("mikrofon_etiketi")", "null"), "mikrofon_etiketi", nullptr},
      {call_message(R"("a\"b")", "[1,2]"), "a\"b", {1, 2}},
      // What JSON.stringify writes for lone surrogates: read as U+FFFD.
      {call_message(R"("mikrofon_etiketi")", R"({"muted":"\ud800"})"), "mikrofon_etiketi", {{"muted", "\uFFFD"}}},
      {call_message(R"("\udc00x")", "{}"), "\uFFFDx", json::object()},
      {call_message(R"("\ud800")", R"({"\udbff":1})"), "\uFFFD", {{"\uFFFD", 1}}},
      {call_message(R"("e\ud83d\ude00")", "{}"), "e\U0001F600", json::object()},
      {call_message("\"m\xFF\"", "{}"), "m\uFFFD", json::object()},
      // Another order or spacing than the page interface writes.
      {std::string(R"({ "cmd" : "x", "args": {"a": 1}, "key" : ")") + key + "\" }", "x", {{"a", 1}}},
      {std::string(R"({"key":")") + key + R"(","cmd":"x"})", "x", json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The key is passed separately, so the reader compares the message's key with it and does not
    // trust the message.
    const auto call = read_page_call(c.message, key);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->command, c.command);
    // A call with "args" or without a body member gives the JSON alternative; only "bytes" gives
    // the vector.
    ASSERT_TRUE(std::holds_alternative<json>(call->body));
    EXPECT_EQ(std::get<json>(call->body), c.args);
  }
}

TEST(ReadPageCall, RefusesWhatLacksThisRunsKey) {
  // Refused are: a shorter key; the key with one character more, since it must match exactly and
  // not as a prefix; no key; a second "key" holding "other"; a trailing brace; a number as cmd;
  // broken JSON; empty text; and an array.
  const std::string cases[] = {
      std::string(R"({"key":"0123","cmd":"x","args":{}})"),
      std::string(R"({"key":")") + key + R"(0","cmd":"x","args":{}})",
      std::string(R"({"cmd":"x","args":{}})"),
      call_message(R"("x")", R"({},"key":"other")"),
      call_message(R"("x")", "{}}"),
      call_message("5", "{}"),
      "{{{",
      "",
      "[]",
  };
  for (const std::string& message : cases) {
    EXPECT_FALSE(read_page_call(message, key).has_value()) << message;
  }
}

TEST(ReadPageCall, ReadsABytesPayload) {
  // The "bytes" array becomes the vector, and 255 is still within uint8_t.
  const auto call = read_page_call(std::string(R"({"key":")") + key + R"(","cmd":"x","bytes":[1,2,255]})", key);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(call->body), (std::vector<std::uint8_t>{1, 2, 255}));
}

// The released map is declared outside the block, so it outlives calls and can count what the
// destructor releases.
TEST(UnansweredCalls, HoldsAFixedNumberPerPageAndLetsThemGoWithThePage) {
  using trellis::detail::UnansweredCalls;
  std::map<std::string, int> released;
  {
    UnansweredCalls calls;
    // Each call(label) makes a release callback that adds one to released under that label.
    const auto call = [&](std::string label) { return [&released, label] { ++released[label]; }; };
    // The first per_page calls held for "main" are all accepted.
    for (std::size_t i = 0; i < UnansweredCalls::per_page; ++i) EXPECT_TRUE(calls.hold("main", call("main")));
    // A page that keeps sending is not held past the bound; its calls are
    // let go by the caller, and nothing held is released early.
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(calls.hold("main", call("main")));
    // Refused holds leave the count at the bound and release nothing.
    EXPECT_EQ(calls.held("main"), UnansweredCalls::per_page);
    EXPECT_EQ(released["main"], 0);
    // The bound is per page, so another page is still accepted.
    EXPECT_TRUE(calls.hold("other", call("other")));

    // forget runs the release of every call held for "main" and empties its slot, so "main" can
    // hold again while "other" is untouched.
    calls.forget("main");
    EXPECT_EQ(released["main"], static_cast<int>(UnansweredCalls::per_page));
    EXPECT_EQ(calls.held("main"), 0u);
    EXPECT_TRUE(calls.hold("main", call("main")));
    EXPECT_EQ(released["other"], 0);
  }
  // What is still held goes when the windows do.
  EXPECT_EQ(released["main"], static_cast<int>(UnansweredCalls::per_page) + 1);
  // Destroying calls at the end of the block released what it still held: one call for each page.
  EXPECT_EQ(released["other"], 1);
}

}  // namespace
