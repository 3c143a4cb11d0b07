#include <gtest/gtest.h>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/notification_daemon.hpp"
#include "tests/e2e/harness/window_manager.hpp"

namespace {

using namespace std::chrono_literals;

constexpr const char* notify = R"js(
(async () => {
  await report("permission", Notification.permission === "granted" ? "granted" : await Notification.requestPermission());
  const shown = new Notification("Yeni mesaj", { body: "Ayse: merhaba" });
  shown.onclick = () => report("clicked", true);
  shown.onclose = () => report("closed", true);
})();
)js";

TEST(Notification, APageNotificationReachesTheDesktopAndAClickBringsTheWindowBack) {
  e2e::DesktopSession desktop({.page_steps = notify});
  e2e::NotificationDaemon daemon(desktop.x.display(), desktop.bus.address(), desktop.home);
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_EQ(desktop.front_end.wait_for_report("permission", 20s), "\"granted\"") << melvo.output();
  ASSERT_TRUE(e2e::eventually([&] { return daemon.displayed() == 1; }, 10s)) << melvo.output() << daemon.log();

  e2e::request_close(desktop.display(), window);
  ASSERT_TRUE(e2e::eventually([&] { return !desktop.connection.is_viewable(window); }, 5s));

  daemon.click_newest();
  EXPECT_TRUE(e2e::eventually([&] { return desktop.connection.is_viewable(window); }, 5s));
  EXPECT_TRUE(e2e::eventually([&] { return e2e::active_window(desktop.display()) == window; }, 5s));
  EXPECT_TRUE(desktop.front_end.wait_for_report("clicked", 5s)) << melvo.output();

  // Clicked, it is gone from the desktop, and the page is told.
  ASSERT_TRUE(e2e::eventually([&] { return daemon.displayed() == 0; }, 5s));
  const auto history = daemon.history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].app_name, "Melvo");
  EXPECT_EQ(history[0].summary, "Yeni mesaj");
  EXPECT_EQ(history[0].body, "Ayse: merhaba");
  EXPECT_TRUE(desktop.front_end.wait_for_report("closed", 5s));
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

}  // namespace
