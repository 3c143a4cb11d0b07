/*
 * Checks dispatch_page_command, which sends invokes named "mikrofon_etiketi" and
 * "kisayollari_ayarla" to the bodies in PageCommands, reads their arguments from the body and
 * answers the resolver. The fixture's bodies record what they were given and can be made to fail.
 * Each call builds an Invoke whose resolver collects answers, dispatches it, then resolves once
 * more. A handled call shows a single answer, because the late one is dropped; an unhandled call
 * shows only the late answer.
 */
#include <gtest/gtest.h>

#include <optional>

#include "src/lib/dispatch_page_command.hpp"

namespace {

using nlohmann::json;

// One resolver answer: whether it succeeded, and its JSON text.
struct Answer {
  bool ok;
  std::string json;
};

// The dispatcher over command bodies that record how they were called.
struct Fixture {
  std::vector<bool> muted_calls;
  std::vector<melvo_lib::Kisayollar> kisayollar_calls;
  // When set, the microphone body records the call and then fails with this text.
  std::optional<std::string> mikrofon_error;
  std::optional<std::string> kisayollar_error;

  // The microphone body comes first and the shortcuts body second, the order used when
  // PageCommands is brace-initialised.
  melvo_lib::PageCommands commands() {
    return {
        [this](const trellis::App&, bool muted) -> std::expected<void, std::string> {
          muted_calls.push_back(muted);
          if (mikrofon_error) return std::unexpected(*mikrofon_error);
          return {};
        },
        [this](const trellis::App&, melvo_lib::Kisayollar k)
            -> std::expected<std::vector<melvo_lib::KisayolSonucu>, std::string> {
          kisayollar_calls.push_back(k);
          if (kisayollar_error) return std::unexpected(*kisayollar_error);
          // Three records, of which only the second failed and carries a reason.
          return std::vector<melvo_lib::KisayolSonucu>{{"ptt", true, std::nullopt},
                                                       {"mik", false, "Tus dizisi cozulemedi: x"},
                                                       {"kulaklik", true, std::nullopt}};
        },
    };
  }

  // Dispatches one call; the answers it got, and whether it was handled.
  std::pair<bool, std::vector<Answer>> call(const std::string& name, trellis::InvokeBody body) {
    // Shared so that the resolver's captured copy and this function fill and read the same list.
    auto answers = std::make_shared<std::vector<Answer>>();
    trellis::Invoke invoke{name,
                           std::move(body),
                           trellis::App(nullptr),
                           "main",
                           "main",
                           trellis::InvokeResolver([answers](bool ok, std::string text) {
                             answers->push_back({ok, std::move(text)});
                           }),
                           {}};
    const bool handled = melvo_lib::dispatch_page_command(invoke, commands());
    invoke.resolver.resolve("\"second answer\"");  // must be ignored once answered
    return {handled, *answers};
  }
};

// Success answers "null"; a body error is answered with ok false and the message as a JSON string.
TEST(DispatchPageCommand, MikrofonEtiketiAnswersNullOrTheBodysError) {
  Fixture f;
  auto [handled, answers] = f.call("mikrofon_etiketi", json{{"muted", true}});
  EXPECT_TRUE(handled);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  EXPECT_EQ(answers[0].json, "null");
  EXPECT_EQ(f.muted_calls, std::vector<bool>{true});

  f.mikrofon_error = "poisoned lock: another task failed inside";
  std::tie(handled, answers) = f.call("mikrofon_etiketi", json{{"muted", false}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_EQ(answers[0].json, "\"poisoned lock: another task failed inside\"");
}

TEST(DispatchPageCommand, KisayollariAyarlaAnswersTheCompactRecords) {
  Fixture f;
  auto [handled, answers] =
      f.call("kisayollari_ayarla", json{{"kisayollar", {{"ptt", "A"}, {"mik", "x"}, {"kulaklik", "B"}}}});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  // The records use the keys ad, kayitli and sebep, and sebep is left out when there is no reason.
  EXPECT_EQ(answers[0].json,
            R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":false,"sebep":"Tus dizisi cozulemedi: x"},)"
            R"({"ad":"kulaklik","kayitli":true}])");
  ASSERT_EQ(f.kisayollar_calls.size(), 1u);
  // Each shortcut is read from the object's key of the same name, so "mik" gets "x".
  EXPECT_EQ(f.kisayollar_calls[0].mik, "x");
}

TEST(DispatchPageCommand, AnArgumentErrorIsAnsweredAndNoBodyRuns) {
  Fixture f;
  // These fail on a string where a bool is needed, a binary body, an array where an object is
  // needed, and a whole body that is an array.
  const std::vector<std::pair<std::string, trellis::InvokeBody>> calls = {
      {"mikrofon_etiketi", json{{"muted", "true"}}},
      {"mikrofon_etiketi", std::vector<std::uint8_t>{1}},
      {"kisayollari_ayarla", json{{"kisayollar", {"A", "B"}}}},
      {"kisayollari_ayarla", json::array()},
  };
  for (const auto& [name, body] : calls) {
    auto [handled, answers] = f.call(name, body);
    EXPECT_TRUE(handled);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    // The refusal is a JSON string whose text begins with "invalid args `".
    EXPECT_TRUE(json::parse(answers[0].json).get<std::string>().starts_with("invalid args `")) << answers[0].json;
  }
  EXPECT_TRUE(f.muted_calls.empty());
  EXPECT_TRUE(f.kisayollar_calls.empty());
}

// Names match byte for byte, so letter case, a trailing space or a prefix all leave the call
// unhandled and the resolver unanswered.
TEST(DispatchPageCommand, OtherNamesAreLeftUnansweredForThePlatform) {
  Fixture f;
  for (const char* name : {"Mikrofon_etiketi", "mikrofon_etiketi ", "kisayollari", "", "plugin:app|version"}) {
    auto [handled, answers] = f.call(name, json{{"muted", true}});
    EXPECT_FALSE(handled) << name;
    // Only the test's own late answer reached the resolver.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].json, "\"second answer\"");
  }
  EXPECT_TRUE(f.muted_calls.empty());
}

}  // namespace
