/*
 * End-to-end tests of the program's StatusNotifierItem tray entry, driven through a watcher on the
 * session bus. They check its registration, its look, its three-entry menu and what each entry
 * does, and that the item comes back for a late, restarted or replaced watcher and after a bus
 * restart. Entries are clicked by id: 1 is Goster, 2 is the microphone entry and 3 is Cik, as
 * start_menu lists them. Pages that must see shortcut events install listen_for_events, whose
 * kisayol reports are counted by index. Quitting through Cik or a termination signal must end the
 * program with exit code 0 and take the item off the bus.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "icons/default_window_icon_pixels.hpp"
#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/window_manager.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The page reports every kisayol event it receives, once it listens.
constexpr const char* listen_for_events = R"js(
window.__TRELLIS__.event.listen("kisayol", (event) => report("kisayol", event.payload))
  .then(() => report("listening", true));
)js";

// The menu is compared whole, in this order; the label test expects the microphone label to return
// to Mikrofonu kapat after unmuting.
const std::vector<e2e::TrayMenuEntry> start_menu = {
    {1, "Goster", true, true},
    {2, "Mikrofonu kapat", true, true},
    {3, "Cik", true, true},
};

// The process id followed by -1; for a pid of 4321 the expected name is
// org.kde.StatusNotifierItem-4321-1.
std::string item_name(const e2e::MelvoApp& melvo) {
  return "org.kde.StatusNotifierItem-" + std::to_string(melvo.pid()) + "-1";
}

TEST(Tray, TheItemRegistersWithTheMenuAndTheIconOfTheProgram) {
  e2e::DesktopSession desktop;
  auto& melvo = desktop.start();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item) << melvo.output();
  EXPECT_EQ(*item, item_name(melvo));

  const auto look = desktop.watcher->look(*item);
  EXPECT_EQ(look.id, std::to_string(melvo.pid()) + "-1");
  EXPECT_FALSE(look.item_is_menu) << "a left click must not open the menu";
  EXPECT_EQ(look.menu_path, "/MenuBar");
  EXPECT_EQ(look.status, "Active");
  EXPECT_EQ(look.title, "");
  EXPECT_EQ(look.tooltip_title, "");
  EXPECT_EQ(look.tooltip_text, "");

  // The default window icon, each pixel as alpha, red, green, blue.
  ASSERT_EQ(look.icon_count, 1u);
  EXPECT_EQ(look.icon_width, 32);
  EXPECT_EQ(look.icon_height, 32);
  std::vector<std::uint8_t> expected;
  // The stored icon bytes are red, green, blue and alpha for each pixel, while the item reports
  // alpha first, so a pixel stored as 10, 20, 30, 255 is expected as 255, 10, 20, 30.
  const auto* rgba = melvo_context::default_window_icon_pixels;
  for (std::size_t at = 0; at < melvo_context::default_window_icon_bytes; at += 4) {
    expected.insert(expected.end(), {rgba[at + 3], rgba[at], rgba[at + 1], rgba[at + 2]});
  }
  EXPECT_EQ(look.icon_argb, expected);

  EXPECT_EQ(desktop.watcher->menu(*item), start_menu);
}

TEST(Tray, AWatcherThatAppearsLaterOrRestartsGetsTheItemAgain) {
  // There is no watcher at start, so the program must run without one and register as soon as one
  // appears.
  e2e::DesktopSession desktop({.with_watcher = false});
  auto& melvo = desktop.start();
  desktop.main_window();

  desktop.watcher.emplace(desktop.bus.address());
  auto item = desktop.watcher->wait_for_registration(10s);
  ASSERT_TRUE(item) << melvo.output();
  EXPECT_EQ(*item, item_name(melvo));

  // Destroying the watcher and rebuilding it on the same bus acts as a watcher restart, and the
  // item must register again by itself.
  desktop.watcher.reset();
  desktop.watcher.emplace(desktop.bus.address());
  item = desktop.watcher->wait_for_registration(10s);
  ASSERT_TRUE(item) << melvo.output();
  EXPECT_EQ(*item, item_name(melvo));
  EXPECT_EQ(desktop.watcher->menu(*item), start_menu);
}

TEST(Tray, ActivateDoesNothingAndGosterShowsAHiddenWindowInFront) {
  e2e::DesktopSession desktop;
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);

  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return !desktop.connection.is_viewable(window); }, 5s));

  // Activate is the left click; the one-second wait gives a wrongly shown window time to become
  // viewable before the check.
  EXPECT_EQ(desktop.watcher->activate(*item), std::nullopt);
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(desktop.connection.is_viewable(window)) << "a left click opened the window";

  // Id 1 is Goster: the hidden window must become viewable and also the active window.
  EXPECT_EQ(desktop.watcher->click(*item, 1), std::nullopt);
  EXPECT_TRUE(e2e::eventually([&] { return desktop.connection.is_viewable(window); }, 5s));
  EXPECT_TRUE(e2e::eventually([&] { return e2e::active_window(desktop.display()) == window; }, 5s));
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

TEST(Tray, MikGivesThePageAPressEachTimeAndNoRelease) {
  e2e::DesktopSession desktop({.page_steps = listen_for_events});
  auto& melvo = desktop.start();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);
  ASSERT_TRUE(desktop.front_end.wait_for_report("listening", 20s)) << melvo.output();

  // Three clicks on id 2 must give exactly one mik Pressed each, at report indexes 0 to 2.
  for (int click = 0; click < 3; ++click) EXPECT_EQ(desktop.watcher->click(*item, 2), std::nullopt);
  for (std::size_t event = 0; event < 3; ++event) {
    auto payload = desktop.front_end.wait_for_report("kisayol", 5s, event);
    ASSERT_TRUE(payload) << "event " << event;
    EXPECT_EQ(json::parse(*payload), json({{"ad", "mik"}, {"durum", "Pressed"}}));
  }
  // The extra second gives any late Released event time to arrive, so a count of exactly three
  // rules one out.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(desktop.front_end.reports("kisayol").size(), 3u);
}

TEST(Tray, MikReachesAPageThatCameBackFromTheBackForwardCache) {
  // The first page listens and goes to a second one, which goes back; the
  // first page is restored as it was, with its listener, not loaded again.
  e2e::DesktopSession desktop({.page_steps = R"js(
if (location.search === "?second") {
  setTimeout(() => history.back(), 300);
} else {
  window.__TRELLIS__.event.listen("kisayol", (event) => report("kisayol", event.payload))
    .then(() => report("listening", true));
  addEventListener("pageshow", async (event) => {
    if (!event.persisted) return;
    // Calls are answered in order: what the page interface sent on the
    // restore is done once this one is.
    await window.__TRELLIS__.core.invoke("plugin:app|version");
    report("restored", true);
  });
  setTimeout(() => { location.href = "/index.html?second"; }, 300);
}
)js"});
  auto& melvo = desktop.start();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);
  ASSERT_TRUE(desktop.front_end.wait_for_report("listening", 20s)) << melvo.output();
  // An engine without a back/forward cache (Qt WebEngine's Chromium here)
  // loads the first page again instead; its new listener must be reached.
  ASSERT_TRUE(e2e::eventually([&] { return !desktop.front_end.reports("restored").empty() ||
                                           desktop.front_end.reports("listening").size() > 1; }, 20s))
      << melvo.output();
  // Which path the engine took decides the checks: a restored page must have reported listening
  // only once, and in either case a click on id 2 must reach the listener of the page now shown.
  const bool restored = !desktop.front_end.reports("restored").empty();
  if (restored) {
    EXPECT_EQ(desktop.front_end.reports("listening").size(), 1u) << "the first page was loaded again";
  }

  EXPECT_EQ(desktop.watcher->click(*item, 2), std::nullopt);
  auto payload = desktop.front_end.wait_for_report("kisayol", 5s);
  ASSERT_TRUE(payload) << "the page's listener got nothing";
  EXPECT_EQ(json::parse(*payload), json({{"ad", "mik"}, {"durum", "Pressed"}}));
  // The skip comes after the click check, so an engine without a back/forward cache still proves
  // that the reloaded page's listener works.
  if (!restored) GTEST_SKIP() << "this engine keeps no page in a back/forward cache: it loaded the page again";
}

TEST(Tray, CikEndsTheProgramWithExitCode0AlsoWhileTheWindowIsHidden) {
  e2e::DesktopSession desktop;
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);
  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return !desktop.connection.is_viewable(window); }, 5s));

  EXPECT_EQ(desktop.watcher->click(*item, 3), std::nullopt);
  EXPECT_EQ(melvo.wait_for_exit(10s), 0) << melvo.output();
  EXPECT_FALSE(desktop.watcher->on_bus(*item));
}

// The program ends right after it has answered: the answer must not be lost.
TEST(Tray, CikIsAnsweredBeforeTheProgramEnds) {
  e2e::DesktopSession desktop;
  // Ten starts run in one session, and index start selects the registration made by the current
  // run.
  for (std::size_t start = 0; start < 10; ++start) {
    auto& melvo = desktop.start();
    auto item = desktop.watcher->wait_for_registration(20s, start);
    ASSERT_TRUE(item) << melvo.output();
    // A nullopt here means the Cik call got its answer, even though the program exits right after
    // sending it.
    EXPECT_EQ(desktop.watcher->click(*item, 3), std::nullopt) << "start " << start;
    ASSERT_EQ(melvo.wait_for_exit(10s), 0) << melvo.output();
  }
}

class ASignal : public testing::TestWithParam<int> {};

// As a session's logout, a Ctrl+C or a closed terminal ends it.
TEST_P(ASignal, EndsTheProgramAsCikDoes) {
  // The page keeps a mark in its storage, which the next start finds.
  e2e::DesktopSession desktop({.page_steps = R"js(
report("found", String(localStorage.getItem("mark")));
localStorage.setItem("mark", "kept");
report("marked", true);
)js"});
  auto& melvo = desktop.start();
  desktop.main_window();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item) << melvo.output();
  // The first start finds no mark, so String(null) sends the text null, which arrives as a quoted
  // JSON string.
  ASSERT_EQ(desktop.front_end.wait_for_report("found", 20s), "\"null\"");
  ASSERT_TRUE(desktop.front_end.wait_for_report("marked", 20s));

  // GetParam() is SIGTERM, SIGINT or SIGHUP; each must give exit code 0, as Cik does, and leave
  // the stored mark for the next start.
  ASSERT_EQ(kill(melvo.pid(), GetParam()), 0);
  EXPECT_EQ(melvo.wait_for_exit(10s), 0) << melvo.output();
  EXPECT_FALSE(desktop.watcher->on_bus(*item));
  EXPECT_TRUE(e2e::eventually([&] { return e2e::windows_titled(desktop.display(), "Melvo").empty(); }, 5s));

  auto& next = desktop.start();
  EXPECT_EQ(desktop.front_end.wait_for_report("found", 20s, 1), "\"kept\"") << next.output();
}

// sigabbrev_np names each case after its signal without the SIG prefix, giving the cases TERM, INT
// and HUP.
INSTANTIATE_TEST_SUITE_P(Cases, ASignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

TEST(Tray, AfterTheSessionBusRestartsTheItemIsBack) {
  e2e::DesktopSession desktop({.page_steps = listen_for_events});
  auto& melvo = desktop.start();
  desktop.main_window();
  ASSERT_TRUE(desktop.watcher->wait_for_registration(20s)) << melvo.output();
  ASSERT_TRUE(desktop.front_end.wait_for_report("listening", 20s)) << melvo.output();

  for (int restart = 0; restart < 2; ++restart) {
    // The watcher is dropped before the bus goes down and is rebuilt afterwards from the bus's
    // address, so it joins the restarted bus.
    desktop.watcher.reset();
    desktop.bus.restart();
    desktop.watcher.emplace(desktop.bus.address());
    auto item = desktop.watcher->wait_for_registration(20s);
    ASSERT_TRUE(item) << "restart " << restart << "\n" << melvo.output();
    EXPECT_EQ(*item, item_name(melvo));
    EXPECT_EQ(desktop.watcher->menu(*item), start_menu);
    // One click on id 2 per round, so this round's kisayol report is at index restart.
    EXPECT_EQ(desktop.watcher->click(*item, 2), std::nullopt);
    EXPECT_TRUE(desktop.front_end.wait_for_report("kisayol", 5s, static_cast<std::size_t>(restart)));
  }
  // and the way out still works.
  auto item = desktop.watcher->wait_for_registration(1s);
  ASSERT_TRUE(item);
  // The registration is already present, so the short wait is enough, and Cik must still end the
  // program with 0.
  EXPECT_EQ(desktop.watcher->click(*item, 3), std::nullopt);
  EXPECT_EQ(melvo.wait_for_exit(10s), 0) << melvo.output();
}

TEST(Tray, TheMicrophoneLabelFollowsThePageAndTheHostIsTold) {
  e2e::DesktopSession desktop({.page_steps = R"js(
(async () => {
  const invoke = window.__TRELLIS__.core.invoke;
  await report("muted", await invoke("mikrofon_etiketi", { muted: true }));
  await new Promise((done) => setTimeout(done, 3000));
  await report("unmuted", await invoke("mikrofon_etiketi", { muted: false }));
})();
)js"});
  auto& melvo = desktop.start();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item);

  // The command answers null; the page waits three seconds before unmuting, so the two label
  // changes arrive apart.
  ASSERT_EQ(desktop.front_end.wait_for_report("muted", 20s), "null") << melvo.output();
  // The first label change must name entry 2, carry a sender and the new text, and the menu must
  // show that text at index 1, which holds id 2.
  auto change = desktop.watcher->wait_for_label_change(5s, 0);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->sender.empty(), false);
  EXPECT_EQ(change->id, 2);
  EXPECT_EQ(change->label, "Mikrofonu ac");
  EXPECT_EQ(desktop.watcher->menu(*item).at(1).label, "Mikrofonu ac");

  ASSERT_EQ(desktop.front_end.wait_for_report("unmuted", 10s), "null");
  // The second change, at index 1, must put the menu back exactly as start_menu.
  change = desktop.watcher->wait_for_label_change(5s, 1);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->id, 2);
  EXPECT_EQ(change->label, "Mikrofonu kapat");
  EXPECT_EQ(desktop.watcher->menu(*item), start_menu);
}

}  // namespace
