/*
 * Runs the program on a virtual X display with a private session bus and a notification daemon of
 * the harness, and checks what the page's Notification objects turn into on the desktop. Each test
 * joins ask_permission with its own steps, builds the daemon before desktop.start(), and waits for
 * the "permission" report before it looks at the daemon. The daemon's displayed() count tells what
 * is on the desktop now, and history() tells what ever reached it. Every test ends by checking
 * that the program has not exited.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/notification_daemon.hpp"
#include "tests/e2e/harness/notify_call_counter.hpp"
#include "tests/e2e/harness/window_manager.hpp"

namespace {

using namespace std::chrono_literals;

// permitted reports the permission as a JSON string and asks only when it is not already granted.
// The test expects "\"granted\"" because every report arrives JSON-encoded.
constexpr const char* ask_permission = R"js(
const permitted = async () =>
  report("permission", Notification.permission === "granted" ? "granted" : await Notification.requestPermission());
)js";

// Awaits the permission, then makes one notification whose click and close handlers report back to
// the test.
constexpr const char* notify = R"js(
(async () => {
  await permitted();
  const shown = new Notification("Yeni mesaj", { body: "Ayse: merhaba" });
  shown.onclick = () => report("clicked", true);
  shown.onclose = () => report("closed", true);
})();
)js";

TEST(Notification, APageNotificationReachesTheDesktopAndAClickBringsTheWindowBack) {
  // ask_permission must come first: the async function in notify calls permitted at once, and a
  // const declared later in the script would still be uninitialised, throwing a ReferenceError.
  e2e::DesktopSession desktop({.page_steps = std::string(ask_permission) + notify});
  e2e::NotificationDaemon daemon(desktop.x.display(), desktop.bus.address(), desktop.home);
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_EQ(desktop.front_end.wait_for_report("permission", 20s), "\"granted\"") << melvo.output();
  // Exactly one shown; daemon.log() is printed too if it never gets there.
  ASSERT_TRUE(e2e::eventually([&] { return daemon.displayed() == 1; }, 10s)) << melvo.output() << daemon.log();

  // Asking the window to close only hides it: is_viewable turns false, while the final
  // wait_for_exit check shows the process still running.
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return !desktop.connection.is_viewable(window); }, 5s));

  // Activating the notification must map the window again, make it the active one and fire the
  // page's onclick, each checked separately.
  daemon.click_newest();
  EXPECT_TRUE(e2e::eventually([&] { return desktop.connection.is_viewable(window); }, 5s));
  EXPECT_TRUE(e2e::eventually([&] { return e2e::active_window(desktop.display()) == window; }, 5s));
  EXPECT_TRUE(desktop.front_end.wait_for_report("clicked", 5s)) << melvo.output();

  // Clicked, it is gone from the desktop, and the page is told.
  ASSERT_TRUE(e2e::eventually([&] { return daemon.displayed() == 0; }, 5s));
  // history() keeps closed notifications, so a size of one means a single notification crossed the
  // bus, sent under the app name "Melvo".
  const auto history = daemon.history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].app_name, "Melvo");
  EXPECT_EQ(history[0].summary, "Yeni mesaj");
  EXPECT_EQ(history[0].body, "Ayse: merhaba");
  // The page's onclose fires once the daemon has dropped it.
  EXPECT_TRUE(desktop.front_end.wait_for_report("closed", 5s));
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

// The page's text is shown as it wrote it, not as markup of its own, and a
// NUL does not cut it short.
TEST(Notification, TheServiceShowsThePagesTextAsWrittenAndNotAsMarkup) {
  // Inside the raw string, \0 is a JavaScript escape, so the page really passes NUL characters in
  // both the title and the body.
  e2e::DesktopSession desktop({.page_steps = std::string(ask_permission) + R"js(
(async () => {
  await permitted();
  new Notification("Yeni\0mesaj <b>", {
    body: '<b>kalin</b> & <a href="https://x.example/">tikla</a> <img src="file:///etc/passwd"/> ' +
      '<span size="xx-large">BUYUK</span> &amp;\0gizli',
  });
})();
)js"});
  e2e::NotificationDaemon daemon(desktop.x.display(), desktop.bus.address(), desktop.home);
  auto& melvo = desktop.start();
  ASSERT_EQ(desktop.front_end.wait_for_report("permission", 20s), "\"granted\"") << melvo.output();
  ASSERT_TRUE(e2e::eventually([&] { return daemon.displayed() == 1; }, 10s)) << melvo.output() << daemon.log();
  // Closing first still leaves the entry in history() for the checks below.
  daemon.close_all();

  const auto history = daemon.history();
  ASSERT_EQ(history.size(), 1u);
  // The summary keeps "<b>" as written and shows the NUL as U+FFFD. Only the body is escaped: for
  // example "&amp;" arrives as "&amp;amp;", while quotes stay as they are.
  EXPECT_EQ(history[0].summary, "Yeni\uFFFDmesaj <b>");
  EXPECT_EQ(history[0].body,
            "&lt;b&gt;kalin&lt;/b&gt; &amp; &lt;a href=\"https://x.example/\"&gt;tikla&lt;/a&gt; "
            "&lt;img src=\"file:///etc/passwd\"/&gt; &lt;span size=\"xx-large\"&gt;BUYUK&lt;/span&gt; "
            "&amp;amp;\uFFFDgizli");
}

// Ten thousand at once: a few reach the service, the rest are dropped and
// the page hears them closed; a little later the page may notify again.
TEST(Notification, AFloodReachesTheServiceAsAFewAndTheProgramGoesOn) {
  e2e::DesktopSession desktop({.page_steps = std::string(ask_permission) + R"js(
(async () => {
  await permitted();
  let closed = 0;
  const started = performance.now();
  for (let i = 0; i < 10000; ++i) {
    new Notification("Sel " + i, { body: "mesaj " + i }).onclose = () => { ++closed; };
  }
  await report("flooded", Math.round(performance.now() - started));
  // The engine hands them over one by one, for some seconds.
  while (closed < 10000 - 3) await new Promise((done) => setTimeout(done, 500));
  await report("closed", closed);
  // Once the test has counted what crossed the bus.
  await new Promise((done) => setTimeout(done, 2000));
  new Notification("Sonra", { body: "sel bitti" });
})();
)js"});
  e2e::NotificationDaemon daemon(desktop.x.display(), desktop.bus.address(), desktop.home);
  // Counts Notify calls on the bus by itself, apart from what the daemon shows.
  e2e::NotifyCallCounter calls(desktop.bus.address());
  auto& melvo = desktop.start();
  ASSERT_EQ(desktop.front_end.wait_for_report("permission", 20s), "\"granted\"") << melvo.output();
  // Taken after permission is granted and before the flood, so the elapsed time covers the whole
  // flood.
  const auto flood_began = std::chrono::steady_clock::now();
  ASSERT_TRUE(desktop.front_end.wait_for_report("flooded", 20s)) << melvo.output();
  // All but the few still on the desktop are closed for the page.
  ASSERT_TRUE(desktop.front_end.wait_for_report("closed", 95s)) << melvo.output();
  // duration_cast truncates, so the bound below adds one second of slack; for example, 40.9 s
  // counts as 40.
  const auto flood_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - flood_began).count();

  // A burst of ten, then one a second.
  const int sent = calls.count();
  EXPECT_GE(sent, 1);
  // At most a burst of ten, then one call a second: a 40 s flood allows up to 10 + 40 + 1 = 51
  // calls.
  EXPECT_LE(sent, 10 + flood_seconds + 1) << "in " << flood_seconds << " s";
  // The page waits until 9997 of its 10000 are closed, so at most three can still be on the
  // desktop.
  EXPECT_LE(daemon.displayed(), 3);

  // The page's "Sonra" notification, sent two seconds after "closed", must make exactly one more
  // call.
  ASSERT_TRUE(e2e::eventually([&] { return calls.count() == sent + 1; }, 10s)) << melvo.output();
  // It takes the place of the page's oldest on the desktop.
  std::vector<std::string> summaries;
  // Each try closes what is shown and reads the whole history again, until "Sonra" appears in it.
  ASSERT_TRUE(e2e::eventually(
      [&] {
        daemon.close_all();
        summaries.clear();
        for (const auto& shown : daemon.history()) summaries.push_back(shown.summary);
        return std::ranges::find(summaries, "Sonra") != summaries.end();
      },
      10s))
      << testing::PrintToString(summaries);
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

// Each kisayol event makes a notification.
constexpr const char* notify_on_events = R"js(
(async () => {
  await permitted();
  let count = 0;
  await window.__TRELLIS__.event.listen("kisayol", () => {
    const n = count++;
    new Notification("Yeni mesaj " + n, { body: "mesaj " + n });
  });
  await report("listening", true);
})();
)js";

// Clicking the status item fires the page's kisayol listener, and each event makes one numbered
// notification, so the counter shows how many events the page has seen.
TEST(Notification, TheProgramOutlivesTheSessionBusAndNotifiesOnTheOneThatComesBack) {
  e2e::DesktopSession desktop({.page_steps = std::string(ask_permission) + notify_on_events});
  // Held in an optional so the daemon can be destroyed with the old bus and built again on the new
  // one.
  std::optional<e2e::NotificationDaemon> daemon;
  daemon.emplace(desktop.x.display(), desktop.bus.address(), desktop.home);
  auto& melvo = desktop.start();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item) << melvo.output();
  ASSERT_TRUE(desktop.front_end.wait_for_report("listening", 20s)) << melvo.output();
  // nullopt is the expected result of a click with button 2; the notification that follows shows
  // the page got the event.
  EXPECT_EQ(desktop.watcher->click(*item, 2), std::nullopt);
  ASSERT_TRUE(e2e::eventually([&] { return daemon->displayed() == 1; }, 10s)) << melvo.output() << daemon->log();

  // The bus goes away with a notification on the desktop, and stays away.
  desktop.bus.end();
  // The daemon and the watcher are tied to the ended bus, so both are dropped with it.
  daemon.reset();
  desktop.watcher.reset();
  // nullopt here means the program is still running two seconds after losing the bus.
  EXPECT_EQ(melvo.wait_for_exit(2s), std::nullopt) << melvo.output();

  desktop.bus.launch();
  daemon.emplace(desktop.x.display(), desktop.bus.address(), desktop.home);
  // The new daemon and watcher take the address of the relaunched bus.
  desktop.watcher.emplace(desktop.bus.address());
  // The program must register its status item again on the new bus by itself.
  item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item) << melvo.output();
  EXPECT_EQ(desktop.watcher->click(*item, 2), std::nullopt);
  ASSERT_TRUE(e2e::eventually([&] { return daemon->displayed() == 1; }, 10s)) << melvo.output() << daemon->log();
  daemon->close_all();
  const auto history = daemon->history();
  ASSERT_EQ(history.size(), 1u);
  // "Yeni mesaj 1" is the page's second event: the counter outlived the bus, and the first
  // notification stays in the old daemon's history.
  EXPECT_EQ(history[0].summary, "Yeni mesaj 1");
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

}  // namespace
