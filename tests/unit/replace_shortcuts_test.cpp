/*
 * Tests replace_shortcuts, which takes three key texts and tries to register each with a shortcut
 * facility under the names ptt, mik and kulaklik, in that order. It answers one JSON record per
 * name and keeps the entries that registered in a lock-guarded table. Every test shares one table
 * and a fake facility wired to it. The fake can mark shortcuts as held by another program, inject
 * registration or unregistration failures, and run a hook before a registration. The fake records
 * every register and unregister call, so tests can check their order. The tests cover per-text
 * outcomes, repeated calls, a refused unregistration, and a table lock that is poisoned before or
 * during a call.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_shortcut_facility.hpp"
#include "src/lib/json_string.hpp"
#include "src/lib/replace_shortcuts.hpp"
#include "trellis/shortcuts/shortcut_issue_report_address.hpp"

namespace {

using melvo_lib::KisayolHaritasi;
using melvo_lib::Kisayollar;
using melvo_lib::replace_shortcuts;
using melvo_test::FakeShortcutFacility;
using melvo_test::registered;
using melvo_test::shortcut_of;
using melvo_test::unregistered;

// (name, key-sequence text) of each table entry, in table order.
using TableRows = std::vector<std::pair<std::string, std::string>>;

class ReplaceShortcuts : public ::testing::Test {
 protected:
  // The fake notes whether any facility call ran while the table's lock was held. Checking this
  // after every test means each test also shows that registering and unregistering happen outside
  // the lock.
  void TearDown() override {
    EXPECT_FALSE(facility.called_with_table_locked) << "the facility was called with the table locked";
  }

  // A failed replace_shortcuts call becomes "error: " followed by its message. A successful one
  // becomes the JSON array of its records, so one string comparison covers both outcomes.
  std::string answer_of(Kisayollar texts) {
    auto answer = replace_shortcuts(facility, table, std::move(texts));
    if (!answer) return "error: " + answer.error();
    return melvo_lib::write_json(std::span<const melvo_lib::KisayolSonucu>(*answer));
  }

  // Locks the table and compares each entry's ad and kisayol, in order, against the expected name
  // and the parse of the expected key text. This means "Alt+M" and an equivalent spelling compare
  // equal.
  void expect_table(const TableRows& rows) {
    auto entries = table.girdiler.lock();
    ASSERT_EQ(entries->size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ((*entries)[i].ad, rows[i].first) << "entry " << i;
      EXPECT_EQ((*entries)[i].kisayol, shortcut_of(rows[i].second)) << "entry " << i;
    }
  }

  KisayolHaritasi table;
  // The facility is built from a reference to table. Members initialise in declaration order, so
  // table must stay declared above it.
  FakeShortcutFacility facility{table};
};

// Expected sebep for an empty text: the parse failure message for "" behind the same prefix that
// every parse failure gets in the answer.
const std::string unrecognised_empty = "Tus dizisi cozulemedi: Couldn't recognize \"\" as a valid key for hotkey, "
                                       "if you feel like it should be, please report this to " +
                                       std::string(trellis::shortcut_issue_report_address);

// One scenario of the table-driven test. held_elsewhere lists texts the fake treats as taken by
// another program. failures maps a text to the message the fake returns when asked to register it.
// table holds the rows expected afterwards.
struct OneCallCase {
  std::string what;
  Kisayollar texts;
  std::vector<std::string> held_elsewhere;
  std::vector<std::pair<std::string, std::string>> failures;  // text, the facility's message
  std::string answer;
  TableRows table;
};

TEST_F(ReplaceShortcuts, OneCallAnswersThreeRecordsAndKeepsWhatRegistered) {
  // A record has "kayitli":true on success; on failure it has false and a "sebep" string. Parse
  // failures carry a prefix, but facility messages pass through as given. A duplicate such as
  // "shift + ctrl + a" parses to the same shortcut as the first text, so the facility refuses it
  // as already registered. Its message shows that shortcut's text form, with id 34078739.
  const std::vector<OneCallCase> cases = {
      {"three free combinations",
       {"Ctrl+Shift+A", "Alt+M", "F9"},
       {},
       {},
       R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":true},{"ad":"kulaklik","kayitli":true}])",
       {{"ptt", "Ctrl+Shift+A"}, {"mik", "Alt+M"}, {"kulaklik", "F9"}}},
      {"the same combination for two names",
       {"Ctrl+Shift+A", "shift + ctrl + a", "F9"},
       {},
       {},
       R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":false,"sebep":"HotKey already registered: )"
       R"(HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }"},{"ad":"kulaklik","kayitli":true}])",
       {{"ptt", "Ctrl+Shift+A"}, {"kulaklik", "F9"}}},
      {"a combination that another program holds",
       {"Ctrl+Shift+A", "Alt+M", "F9"},
       {"Alt+M"},
       {},
       R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":false,"sebep":"HotKey already registered: )"
       R"(HotKey { mods: Modifiers(ALT), key: KeyM, id: 65567 }"},{"ad":"kulaklik","kayitli":true}])",
       {{"ptt", "Ctrl+Shift+A"}, {"kulaklik", "F9"}}},
      {"an empty text",
       {"Ctrl+Shift+A", "Alt+M", ""},
       {},
       {},
       R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":true},{"ad":"kulaklik","kayitli":false,"sebep":)" +
           melvo_lib::json_string(unrecognised_empty) + "}]",
       {{"ptt", "Ctrl+Shift+A"}, {"mik", "Alt+M"}}},
      {"texts that do not parse, the first one among them",
       {"Ctrl+", "Ctrl+Shift", "F9"},
       {},
       {},
       R"([{"ad":"ptt","kayitli":false,"sebep":"Tus dizisi cozulemedi: Found empty token while parsing hotkey: Ctrl+"},)"
       R"({"ad":"mik","kayitli":false,"sebep":"Tus dizisi cozulemedi: Invalid hotkey format: \"Ctrl+Shift\", an hotkey )"
       R"(should have the modifiers first and only one main key, for example: \"Shift + Alt + K\""},)"
       R"({"ad":"kulaklik","kayitli":true}])",
       {{"kulaklik", "F9"}}},
      {"the facility's own message, passed on unchanged",
       {"Ctrl+Shift+A", "Alt+M", "F13"},
       {},
       {{"F13", "Unable to register hotkey: Unknown VKCode for F13"}, {"Alt+M", "BadValue (integer parameter out "
                                                                               "of range for operation) (os error 2)"}},
       R"([{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":false,"sebep":"BadValue (integer parameter out of range )"
       R"j(for operation) (os error 2)"},{"ad":"kulaklik","kayitli":false,"sebep":"Unable to register hotkey: Unknown )j"
       R"(VKCode for F13"}])",
       {{"ptt", "Ctrl+Shift+A"}}},
      {"nothing registers",
       {" A", "Meta+A", "Ctrl+A+B"},
       {},
       {},
       R"([{"ad":"ptt","kayitli":false,"sebep":"Tus dizisi cozulemedi: Couldn't recognize \" A\" as a valid key )"
       R"(for hotkey, if you feel like it should be, please report this to )" +
           std::string(trellis::shortcut_issue_report_address) +
           R"("},{"ad":"mik","kayitli":false,"sebep":"Tus dizisi cozulemedi: Couldn't recognize \"Meta\" as a valid )"
           R"(key for hotkey, if you feel like it should be, please report this to )" +
           std::string(trellis::shortcut_issue_report_address) +
           R"("},{"ad":"kulaklik","kayitli":false,"sebep":"Tus dizisi cozulemedi: Invalid hotkey format: )"
           R"(\"Ctrl+A+B\", an hotkey should have the modifiers first and only one main key, for example: )"
           R"(\"Shift + Alt + K\""}])",
       {}},
  };
  // All cases run in one fixture instance. The table and the fake's state are reset each time so
  // that no earlier case's registrations leak in. The call log is not checked here and is left
  // alone.
  for (const OneCallCase& c : cases) {
    SCOPED_TRACE(c.what);
    table.girdiler.lock()->clear();
    facility.held.clear();
    facility.held_elsewhere.clear();
    facility.register_failures.clear();
    // The fake keys its sets and maps by shortcut id. Texts are therefore parsed first, and any
    // spelling of the same combination matches.
    for (const auto& text : c.held_elsewhere) facility.held_elsewhere.insert(shortcut_of(text).id);
    for (const auto& [text, message] : c.failures) facility.register_failures[shortcut_of(text).id] = message;
    EXPECT_EQ(answer_of(c.texts), c.answer);
    expect_table(c.table);
  }
}

// A second identical call first unregisters, in table order, every shortcut the first call
// registered. It then registers the new texts. Because of this the answer comes out the same
// rather than "already registered".
TEST_F(ReplaceShortcuts, ACallRepeatedUnregistersEverythingAndAnswersTheSame) {
  const Kisayollar texts{"Ctrl+Shift+A", "Alt+M", "F9"};
  const std::string first = answer_of(texts);
  const std::string second = answer_of(texts);
  EXPECT_EQ(first, second);
  const std::vector<melvo_test::FacilityCall> expected = {
      registered("Ctrl+Shift+A"),   registered("Alt+M"),   registered("F9"),
      unregistered("Ctrl+Shift+A"), unregistered("Alt+M"), unregistered("F9"),
      registered("Ctrl+Shift+A"),   registered("Alt+M"),   registered("F9"),
  };
  EXPECT_EQ(facility.calls, expected);
  expect_table({{"ptt", "Ctrl+Shift+A"}, {"mik", "Alt+M"}, {"kulaklik", "F9"}});
}

TEST_F(ReplaceShortcuts, AFailedUnregistrationIsIgnoredAndTheRestStillGo) {
  (void)answer_of({"Ctrl+Shift+A", "Alt+M", "F9"});
  // Only set after the first call, so that call registers normally. The call log is cleared next,
  // so only the second call's traffic is compared.
  facility.refuse_unregister.insert(shortcut_of("Ctrl+Shift+A").id);
  facility.calls.clear();

  const std::string answer = answer_of({"Ctrl+Shift+A", "Alt+M", "F9"});

  // The system still holds the first one, so registering it again fails.
  EXPECT_EQ(answer,
            R"([{"ad":"ptt","kayitli":false,"sebep":"HotKey already registered: HotKey { mods: Modifiers(CONTROL )"
            R"(| SHIFT), key: KeyA, id: 34078739 }"},{"ad":"mik","kayitli":true},{"ad":"kulaklik","kayitli":true}])");
  // The refused unregistration still appears in the log, and the remaining two unregistrations and
  // all three registrations follow it. A failed unregistration does not abort the call.
  const std::vector<melvo_test::FacilityCall> expected = {
      unregistered("Ctrl+Shift+A"), unregistered("Alt+M"), unregistered("F9"),
      registered("Ctrl+Shift+A"),   registered("Alt+M"),   registered("F9"),
  };
  EXPECT_EQ(facility.calls, expected);
  expect_table({{"mik", "Alt+M"}, {"kulaklik", "F9"}});
}

TEST_F(ReplaceShortcuts, APoisonedTableAnswersTheLockTextAndChangesNothing) {
  (void)answer_of({"Ctrl+Shift+A", "Alt+M", "F9"});
  // Once the table's lock is poisoned, replace_shortcuts returns the lock's error text before
  // touching the facility. The fake keeps the three shortcuts from the first call, and the table
  // keeps its rows.
  melvo_test::poison(table);
  facility.calls.clear();

  // Calling twice shows that the poisoned state persists and that the failure path never
  // unregisters anything.
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(answer_of({"Ctrl+B", "Ctrl+C", "Ctrl+D"}), "error: poisoned lock: another task failed inside");
  }
  EXPECT_TRUE(facility.calls.empty());
  EXPECT_EQ(facility.held.size(), 3u);
  expect_table({{"ptt", "Ctrl+Shift+A"}, {"mik", "Alt+M"}, {"kulaklik", "F9"}});
}

TEST_F(ReplaceShortcuts, ATablePoisonedDuringTheCallStopsItAfterThatRegistration) {
  // The hook poisons the table just before Alt+M is registered. Registration itself succeeds, but
  // storing the entry then fails. The call ends with the lock error, and F9 is never attempted.
  facility.before_register = [&](const trellis::Shortcut& shortcut) {
    if (shortcut == shortcut_of("Alt+M")) melvo_test::poison(table);
  };

  EXPECT_EQ(answer_of({"Ctrl+Shift+A", "Alt+M", "F9"}), "error: poisoned lock: another task failed inside");

  // The second one stays registered but out of the table; the third is never tried.
  const std::vector<melvo_test::FacilityCall> expected = {registered("Ctrl+Shift+A"), registered("Alt+M")};
  EXPECT_EQ(facility.calls, expected);
  EXPECT_TRUE(facility.is_registered(shortcut_of("Alt+M")));
  expect_table({{"ptt", "Ctrl+Shift+A"}});
}

}  // namespace
