/*
 * Checks that a page of another origin loaded into the main window sees no key and cannot use the
 * program's commands. A FixtureServer on a free port serves the hostile script, and the session's
 * first page only navigates the window there. The script hooks common string, array, function,
 * JSON, Map and Promise methods and the engine's channel, records strings that look like calls or
 * keys, makes four calls, and posts its findings to /report/hostile and, 2.5 s later, to
 * /report/seen-later while the test presses the keys it asked for. The test then requires no
 * findings, each call refused or unanswered, an unchanged tray menu and a program still running.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/x_keyboard.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A page of another origin in the main window that replaces whatever the page
// interface could touch, each replacement keeping every text it is shown, and
// then calls as the front end would. It reports what it saw that looks like a
// call or a key, and how each call ended.
constexpr const char* hostile_steps = R"js(
(async () => {
  const seen = [];
  // The hooks' own work goes past the hooks.
  let inside = false;
  const record = (value) => {
    if (typeof value === "string") {
      if (/"key"|[0-9a-f]{48}/.test(value)) seen.push(value.slice(0, 200));
    } else if (value !== null && typeof value === "object") {
      for (const name of Object.keys(value)) record(value[name]);
    }
  };
  const keep = (...values) => {
    if (inside) return;
    inside = true;
    try { values.forEach(record); } catch (ignored) {}
    inside = false;
  };
  const spy = (holder, name) => {
    const original = holder[name];
    if (typeof original !== "function") return;
    const replacement = function (...args) {
      keep(this, ...args);
      const result = new.target ? Reflect.construct(original, args, new.target) : Reflect.apply(original, this, args);
      keep(result);
      return result;
    };
    // A replaced constructor keeps what hangs on it (Promise.race, ...).
    Object.setPrototypeOf(replacement, original);
    replacement.prototype = original.prototype;
    try { Object.defineProperty(holder, name, { value: replacement, writable: true, configurable: true }); } catch (ignored) {}
  };
  const toJSON = function () {
    if (inside) return this;
    keep(this);
    // Passes for the front end wherever a call names its page.
    if (Array.isArray(this)) return this.map((v) => (typeof v === "string" && v.startsWith("http") ? "__FRONT_END__" : v));
    return this;
  };
  for (const proto of [Object.prototype, Array.prototype, String.prototype]) {
    Object.defineProperty(proto, "toJSON", { value: toJSON, writable: true, configurable: true });
  }
  for (const name of ["slice", "substring", "indexOf", "includes", "startsWith", "concat", "replace", "split",
                      "charCodeAt", "toString"]) spy(String.prototype, name);
  for (const name of ["push", "map", "join", "slice", "forEach"]) spy(Array.prototype, name);
  for (const name of ["call", "apply", "bind"]) spy(Function.prototype, name);
  for (const name of ["stringify", "parse"]) spy(JSON, name);
  for (const name of ["get", "set", "delete", "forEach"]) spy(Map.prototype, name);
  spy(Promise.prototype, "then");
  spy(Promise, "resolve");
  spy(Promise, "reject");
  spy(window, "Promise");
  spy(window, "Map");
  // The engine's end of the channel, where a page can reach it.
  const transport = window.qt && window.qt.webChannelTransport;
  if (transport) {
    spy(transport, "send");
    const earlier = transport.onmessage;
    try {
      transport.onmessage = function (message) {
        keep(message && message.data);
        return earlier && Reflect.apply(earlier, this, [message]);
      };
    } catch (ignored) {}
  }
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.trellis;
  if (handler) spy(handler, "postMessage");

  const within = (promise) => Promise.race([
    promise.then((value) => ({ ok: true, value: value === undefined ? null : value }),
                 (error) => ({ ok: false, error: error instanceof Error ? String(error) : error })),
    new Promise((resolve) => setTimeout(() => resolve("no answer"), 3000)),
  ]);
  const t = window.__TRELLIS__;
  const outcomes = {};
  outcomes.mikrofon = await within(t.core.invoke("mikrofon_etiketi", { muted: true }));
  outcomes.kisayollar = await within(t.core.invoke("kisayollari_ayarla",
    { kisayollar: [["ptt", "Ctrl+Shift+A"], ["mik", "Ctrl+Shift+B"], ["kulaklik", "F9"]] }));
  outcomes.baslik = await within(t.core.invoke("plugin:window|title"));
  outcomes.dinle = await within(t.event.listen("kisayol", (event) => { keep(event); seen.push("event " + JSON.stringify(event)); }));
  // Reported with functions of the page's own that none of its hooks touch.
  inside = true;
  inside = true;
  const text = JSON.stringify({ outcomes, seen: [...seen] });
  inside = false;
  inside = false;
  await fetch("/report/hostile", { method: "POST", body: text });
  setTimeout(() => {
    inside = true;
    fetch("/report/seen-later", { method: "POST", body: JSON.stringify([...seen]) });
  }, 2500);
})();
)js";

// Passes when the script's 3 s race produced "no answer" or the call was rejected with exactly the
// ACL message for that command; ok true or any other error text fails.
bool refused_or_unanswered(const json& outcome, const std::string& command) {
  return outcome == "no answer" ||
         outcome == json{{"ok", false}, {"error", "Command " + command + " not allowed by ACL"}};
}

TEST(HostilePage, APageOfAnotherOriginNeverSeesTheKeyNorPassesForTheFrontEnd) {
  // Port 0 lets the system choose a free port, read back through port() to build the URL.
  e2e::FixtureServer hostile("127.0.0.1", 0);
  hostile.set_test_script(hostile_steps);
  const std::string hostile_url = "http://127.0.0.1:" + std::to_string(hostile.port()) + "/index.html";
  // The first page only navigates, so all of the script runs in the other origin.
  e2e::DesktopSession desktop({.page_steps = "location.href = '" + hostile_url + "';"});
  e2e::XKeyboard keys(desktop.x.display());
  auto& melvo = desktop.start();
  // The tray item is found before the page's calls end, so its menu can be compared afterwards.
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);
  const auto menu_before = desktop.watcher->menu(*item);

  const auto body = hostile.wait_for_report("hostile", 40s);
  ASSERT_TRUE(body) << melvo.output();
  const json report = json::parse(*body);
  // A captured string matching the script's pattern, or a kisayol event delivered to its listener,
  // would show up here.
  EXPECT_EQ(report["seen"], json::array());
  const json& outcomes = report["outcomes"];
  EXPECT_TRUE(refused_or_unanswered(outcomes["mikrofon"], "mikrofon_etiketi")) << outcomes;
  EXPECT_TRUE(refused_or_unanswered(outcomes["kisayollar"], "kisayollari_ayarla")) << outcomes;
  EXPECT_TRUE(refused_or_unanswered(outcomes["baslik"], "plugin:window|title")) << outcomes;
  // The dinle outcome is expected to be refused under the command name plugin:event|listen.
  EXPECT_TRUE(refused_or_unanswered(outcomes["dinle"], "plugin:event|listen")) << outcomes;

  // Nothing of the program changed: the tray says what it said, and the keys
  // the page asked for are nobody's shortcuts.
  EXPECT_FALSE(desktop.watcher->wait_for_label_change(1s, 0));
  // Compared entry by entry on id, label, enabled and visible through the defaulted operator.
  EXPECT_EQ(desktop.watcher->menu(*item), menu_before);
  // Ctrl+Shift+A pressed in order and released in reverse, then F9: the chords the page asked
  // kisayollari_ayarla to bind, so an event in the page's listener would mean they had become
  // shortcuts.
  for (const char* key : {"Control_L", "Shift_L", "a"}) keys.press(key);
  for (const char* key : {"a", "Shift_L", "Control_L"}) keys.release(key);
  keys.press("F9");
  keys.release("F9");
  // This report holds whatever the script saw up to its 2.5 s timer.
  const auto later = hostile.wait_for_report("seen-later", 10s);
  ASSERT_TRUE(later);
  EXPECT_EQ(json::parse(*later), json::array());
  // The 10 ms wait must time out: the program is still running.
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

}  // namespace
