/*
 * Checks the call channel between a page and the program: which commands each origin may call, how
 * arguments and command names are read, and the exact error text returned. Session starts a
 * virtual display, a fixture server at the front end's address serving the given steps, and the
 * program, then reads each report back as JSON. steps_for turns a vector of cases into a script
 * that awaits each call in turn and reports it as case-<n>, and expect_cases reads them back by
 * the same index, so both must get the same vector. Other origins are made by further fixture
 * servers the page is sent to.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The program with the fixture front end at its compiled-in address, running
// the given steps in the page.
struct Session {
  // The steps are set before the program starts, so the page's first load already gets them.
  explicit Session(const std::string& steps) : front_end("127.0.0.1", e2e::front_end_port()) {
    front_end.set_test_script(steps);
    melvo.emplace(x.display(), home);
  }
  // Waits up to 20 s on the given server, or on the front end when none is given. On timeout it
  // adds a non-fatal failure with the program's output and returns JSON null, so the comparison
  // fails but the test goes on. The body is parsed, so a reported string compares as a JSON
  // string.
  json report(const std::string& name, e2e::FixtureServer* server = nullptr) {
    auto body = (server != nullptr ? *server : front_end).wait_for_report(name, 20s);
    if (!body) {
      ADD_FAILURE() << "no report " << name << "\n" << melvo->output();
      return nullptr;
    }
    return json::parse(*body);
  }
  // Declaration order matters: the display exists before the program, and members are destroyed in
  // reverse, so the program goes first and the display last.
  e2e::Xvfb x;
  e2e::FixtureServer front_end;
  e2e::TempDir home;
  std::optional<e2e::MelvoApp> melvo;
};

// Build the objects reportCall reports, for example ok(nullptr) is {"ok":true,"value":null}.
json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json failed(json error) { return {{"ok", false}, {"error", std::move(error)}}; }

struct Case {
  const char* command;
  // Pasted into the script verbatim; "undefined" sends no arguments at all.
  const char* args;  // JavaScript expression
  json expected;
};

// Runs every case in order in the page and reports each as case-<n>.
std::string steps_for(const std::vector<Case>& cases) {
  // Each call is awaited, so case n+1 starts only after case n has its answer.
  std::string script = "(async () => {\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The command goes in as a JSON string literal, so a leading space as in " mikrofon_etiketi"
    // stays part of the name.
    script += "  await reportCall('case-" + std::to_string(i) + "', " + json(cases[i].command).dump() + ", " +
              cases[i].args + ");\n";
  }
  return script + "})();\n";
}

void expect_cases(Session& session, const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case is printed with its command and arguments, so a failure names the case that went
    // wrong.
    EXPECT_EQ(session.report("case-" + std::to_string(i)), cases[i].expected) << cases[i].command << " " << cases[i].args;
  }
}

TEST(PageChannel, TheFrontEndCallsTheProgramsCommandsAndTheGrantedPlatformCommands) {
  // Names are matched case-sensitively and untrimmed; the error text keeps the leading space,
  // hence two spaces after "Command". Platform commands pass only if granted, and a granted one
  // this platform lacks is reported as not found. A lone surrogate in a value becomes U+FFFD,
  // while one in an extra key is simply ignored.
  const std::vector<Case> cases = {
      {"mikrofon_etiketi", "{muted: true}", ok(nullptr)},
      {"mikrofon_etiketi", "{muted: false}", ok(nullptr)},
      {"mikrofon_etiketi", "{muted: 'true'}",
       failed("invalid args `muted` for command `mikrofon_etiketi`: invalid type: string \"true\", expected a boolean")},
      {"mikrofon_etiketi", "{}",
       failed("invalid args `muted` for command `mikrofon_etiketi`: command mikrofon_etiketi missing required key muted")},
      {"mikrofon_etiketi", "new Uint8Array([1, 2])",
       failed("invalid args `muted` for command `mikrofon_etiketi`: command mikrofon_etiketi expected a value for key "
              "muted but the IPC call used a bytes payload")},
      {"kisayollari_ayarla", "{kisayollar: []}",
       failed("invalid args `kisayollar` for command `kisayollari_ayarla`: invalid length 0, expected struct "
              "Kisayollar with 3 elements")},
      {"Mikrofon_etiketi", "{muted: true}", failed("Command Mikrofon_etiketi not found")},
      {" mikrofon_etiketi", "{muted: true}", failed("Command  mikrofon_etiketi not found")},
      {"plugin:app|version", "undefined", ok("0.1.0")},
      {"plugin:app|name", "undefined", ok("Melvo")},
      {"plugin:app|identifier", "undefined", ok("com.melvo.desktop")},
      {"plugin:app|trellis_version", "undefined", ok("0.1.0")},
      {"plugin:window|title", "undefined", ok("Melvo")},
      {"plugin:window|is_visible", "undefined", ok(true)},
      {"plugin:window|inner_size", "undefined", ok({{"height", 760}, {"width", 1100}})},
      {"plugin:window|scale_factor", "undefined", ok(1.0)},
      {"plugin:window|set_title", "{title: 'x'}", failed("Command plugin:window|set_title not allowed by ACL")},
      {"plugin:window|Title", "undefined", failed("Command plugin:window|Title not allowed by ACL")},
      {"plugin:opener|open_url", "{url: 'https://example.org/'}",
       failed("Command plugin:opener|open_url not allowed by ACL")},
      {"plugin:global-shortcut|register", "{shortcuts: ['A']}",
       failed("Command plugin:global-shortcut|register not allowed by ACL")},
      // Granted, but not a command this platform carries.
      {"plugin:path|join", "{paths: ['a', 'b']}", failed("Command plugin:path|join not found")},
      // A lone surrogate is read as U+FFFD, wherever it stands.
      {"mikrofon_etiketi", "{muted: '\\ud800'}",
       failed("invalid args `muted` for command `mikrofon_etiketi`: invalid type: string \"\uFFFD\", expected a "
              "boolean")},
      {"mikrofon_etiketi", "{muted: true, ['\\udc00']: 1}", ok(nullptr)},
  };
  Session session(steps_for(cases));
  expect_cases(session, cases);
}

// A lone high or low surrogate in the name comes back as U+FFFD, while a valid pair stays one code
// point.
TEST(PageChannel, ACommandNameWithALoneSurrogateIsAnswered) {
  Session session(R"js(
    (async () => {
      await reportCall("high", "\ud800", {});
      await reportCall("low", "x\udfff", {});
      await reportCall("pair", "\ud83d\ude00", {});
    })();
  )js");
  EXPECT_EQ(session.report("high"), failed("Command \uFFFD not found"));
  EXPECT_EQ(session.report("low"), failed("Command x\uFFFD not found"));
  EXPECT_EQ(session.report("pair"), failed("Command \U0001F600 not found"));
}

// The page interface's wrappers send the plugin command names that appear in the refusals.
TEST(PageChannel, ThePageInterfacesOfTheFacilitiesAreThereAndRefused) {
  Session session(R"js(
    (async () => {
      const t = window.__TRELLIS__;
      const outcome = async (promise) => { try { return {ok: true, value: await promise}; } catch (e) { return {ok: false, error: e}; } };
      await report("shortcut", await outcome(t.globalShortcut.isRegistered("Ctrl+A")));
      await report("opener", await outcome(t.opener.openUrl("https://example.org/")));
    })();
  )js");
  EXPECT_EQ(session.report("shortcut"), failed("Command plugin:global-shortcut|is_registered not allowed by ACL"));
  EXPECT_EQ(session.report("opener"), failed("Command plugin:opener|open_url not allowed by ACL"));
}

TEST(PageChannel, APageOfTheDevelopmentServerMayCallOnlyGrantedPlatformCommands) {
  // A second server at the port the program treats as its development server.
  e2e::FixtureServer dev_server("127.0.0.1", 5173);
  const std::vector<Case> cases = {
      {"plugin:window|title", "undefined", ok("Melvo")},
      {"mikrofon_etiketi", "{muted: true}", failed("Command mikrofon_etiketi not allowed by ACL")},
      {"kisayollari_ayarla", "{kisayollar: ['A', 'B', 'C']}", failed("Command kisayollari_ayarla not allowed by ACL")},
      {"plugin:window|set_title", "{title: 'x'}", failed("Command plugin:window|set_title not allowed by ACL")},
  };
  dev_server.set_test_script(steps_for(cases));
  // The front end only sends the window to the development server, whose page runs the cases.
  Session session("location.href = 'http://127.0.0.1:5173/index.html?from=front-end#x';");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The reports come from the development server, not the front end.
    EXPECT_EQ(session.report("case-" + std::to_string(i), &dev_server), cases[i].expected) << cases[i].command;
  }
}

// An origin that differs only in its port, or only in its host name, gets no command at all, not
// even the platform ones.
TEST(PageChannel, PagesOfAnyOtherOriginAreRefusedEverything) {
  const std::vector<Case> cases = {
      {"plugin:window|title", "undefined", failed("Command plugin:window|title not allowed by ACL")},
      {"plugin:app|version", "undefined", failed("Command plugin:app|version not allowed by ACL")},
      {"mikrofon_etiketi", "{muted: true}", failed("Command mikrofon_etiketi not allowed by ACL")},
      {"plugin:event|listen", "{event: 'kisayol', target: {kind: 'Any'}, handler: 1}",
       failed("Command plugin:event|listen not allowed by ACL")},
  };
  const int port = e2e::front_end_port();
  e2e::FixtureServer other_port("127.0.0.1", port + 1);
  // After the cases are started, the page moves to localhost on the front end's port, which the
  // main server answers.
  other_port.set_test_script(steps_for(cases) + "setTimeout(() => { location.href = 'http://localhost:" +
                             std::to_string(port) + "/index.html?second'; }, 1500);");
  // The hostname check stops the localhost page, served by the same server, from being sent away
  // again.
  Session session("if (location.hostname === '127.0.0.1') location.href = 'http://127.0.0.1:" +
                  std::to_string(port + 1) + "/index.html';");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(session.report("case-" + std::to_string(i), &other_port), cases[i].expected) << cases[i].command;
  }
  // The same port under the name localhost is another origin too. The main
  // server serves it; its page runs the same cases.
  session.front_end.set_test_script(steps_for(cases));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Read directly and asserted, so a missing report stops the test.
    auto body = session.front_end.wait_for_report("case-" + std::to_string(i), 20s);
    ASSERT_TRUE(body) << session.melvo->output();
    EXPECT_EQ(json::parse(*body), cases[i].expected) << "localhost: " << cases[i].command;
  }
}

TEST(PageChannel, ACallWithoutThisRunsKeyIsNeverAnswered) {
  // Each message goes past the page interface with a missing, wrong or malformed key, and must get
  // no answer within 1.5 s. A burst of 1000 keyless calls then checks what the program holds, and
  // a normal call at the end shows the channel still works.
  Session session(R"js(
    (async () => {
      // Straight to the engine's end of the channel, past the page
      // interface; settles when any answer comes back.
      const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.trellis;
      let raw = 0;
      // On Qt the page cannot take the transport's messages: an answer there
      // would reach the interface alone, which settles only its own calls.
      const post = handler ? (m) => handler.postMessage(m) : (m) => new Promise((resolve) => {
        const transport = qt.webChannelTransport, id = "raw." + ++raw;
        transport.send(JSON.stringify({type: 6, object: "trellis", method: "post", args: [m, "raw", id], id}));
      });
      const within = (promise, ms) => Promise.race([promise.then(() => "answered", () => "answered"),
                                                     new Promise((r) => setTimeout(() => r("no answer"), ms))]);
      await report("wrong-key", await within(post(JSON.stringify({key: "0123", cmd: "plugin:app|version", args: {}})), 1500));
      await report("no-key", await within(post(JSON.stringify({cmd: "mikrofon_etiketi", args: {muted: true}})), 1500));
      await report("not-text", await within(post({cmd: "plugin:app|version"}), 1500));
      await report("garbage", await within(post("{{{"), 1500));
      // Many more: the program holds only so many. Past that the engine gets
      // the call back and resolves it empty: no value or error of the
      // program's, the same for every such call.
      const many = [];
      for (let i = 0; i < 1000; ++i) many.push(post(JSON.stringify({cmd: "plugin:app|version", args: {}})));
      const outcome = (p) => Promise.race([p.then((v) => "value " + JSON.stringify(v), (e) => "error " + e.name + ": " + e.message),
                                           new Promise((r) => setTimeout(() => r("no answer"), 1500))]);
      const outcomes = await Promise.all(many.map(outcome));
      await report("many", {held: outcomes.slice(0, 60).filter((o) => o !== "no answer"),
                            later: [...new Set(outcomes.slice(60).filter((o) => o !== "no answer"))]});
      await report("after", await window.__TRELLIS__.core.invoke("plugin:app|version"));
    })();
  )js");
  // Each of the four malformed posts gets no answer within 1.5 s.
  EXPECT_EQ(session.report("wrong-key"), "no answer");
  EXPECT_EQ(session.report("no-key"), "no answer");
  EXPECT_EQ(session.report("not-text"), "no answer");
  EXPECT_EQ(session.report("garbage"), "no answer");
  // An engine that keeps nothing for an unanswered call (Qt WebEngine's web
  // channel) leaves every one of them unanswered.
  const json many = session.report("many");
  // None of the first 60 is answered. The later ones either all resolve to the same empty value,
  // or none of them is answered at all.
  EXPECT_TRUE(many == json::parse(R"({"held": [], "later": ["value undefined"]})") ||
              many == json::parse(R"({"held": [], "later": []})"))
      << many;
  // After all that, a proper call through the interface still gets its answer.
  EXPECT_EQ(session.report("after"), "0.1.0");
}

TEST(PageChannel, ListenersReceiveEventsUntilTheyUnlisten) {
  // Emits once while listening and once after unlistening, waiting 300 ms after each so delivery
  // has time.
  Session session(R"js(
    (async () => {
      const seen = [];
      const unlisten = await window.__TRELLIS__.event.listen("demo", (e) => seen.push(e));
      await window.__TRELLIS__.event.emit("demo", {n: 1});
      await new Promise((r) => setTimeout(r, 300));
      await unlisten();
      await window.__TRELLIS__.event.emit("demo", {n: 2});
      await new Promise((r) => setTimeout(r, 300));
      await report("seen", seen);
      try { await window.__TRELLIS__.event.emit("bad name!", 1); } catch (e) { await report("bad-name", e); }
    })();
  )js");
  const json seen = session.report("seen");
  // Only the first emit arrives, since unlisten came before the second.
  ASSERT_EQ(seen.size(), 1u) << seen;
  EXPECT_EQ(seen[0]["event"], "demo");
  EXPECT_EQ(seen[0]["payload"], json::parse(R"({"n":1})"));
  // Each delivered event carries an unsigned numeric id besides its name and payload.
  EXPECT_TRUE(seen[0]["id"].is_number_unsigned());
  // An invalid event name rejects the emit, and the rejection is the rule's text as a plain
  // string.
  EXPECT_EQ(session.report("bad-name"), "only alphanumeric, '-', '/', ':', '_' permitted for event names");
}

}  // namespace
