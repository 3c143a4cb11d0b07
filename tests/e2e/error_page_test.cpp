#include <gtest/gtest.h>
// After gtest: Xlib defines macros that clash with its names.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>

#include <optional>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/process.hpp"
#include "tests/e2e/harness/x_window.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// The centre of the pixels of one colour inside area, or nothing.
std::optional<std::pair<int, int>> centre_of(Display* display, const e2e::Geometry& area, const e2e::Rgb& colour) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      if (e2e::Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v)} == colour) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  }
  XDestroyImage(image);
  if (n == 0) return std::nullopt;
  return std::pair<int, int>{area.x + static_cast<int>(sx / n), area.y + static_cast<int>(sy / n)};
}

void click(Display* display, int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, 50);
  XFlush(display);
}

TEST(ErrorPage, RetryReplacesThePageWithTheFrontEnd) {
  e2e::Xvfb x;
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port(), e2e::FixtureServer::Mode::AcceptAndHang);
  front_end.set_test_script("report('history', history.length);");
  e2e::TempDir home;
  e2e::MelvoApp melvo(x.display(), home);
  e2e::XConnection connection(x.display());
  auto window = connection.find_window("Melvo", 15s);
  ASSERT_TRUE(window) << melvo.output();

  // The error page comes 20 s after the start; a busy machine takes a while
  // longer to draw it.
  std::this_thread::sleep_for(20s);
  const auto area = connection.geometry(*window);
  std::optional<std::pair<int, int>> button;
  (void)e2e::eventually([&] { return (button = centre_of(connection.get(), area, e2e::rgb(0xe8a317))).has_value(); },
                        20s);
  ASSERT_TRUE(button) << "no error page";

  front_end.set_mode(e2e::FixtureServer::Mode::Serve);
  click(connection.get(), button->first, button->second);
  auto loaded = front_end.wait_for_report("loaded", 15s);
  ASSERT_TRUE(loaded) << melvo.output();
  // The front end's address without its final "/", as the browser writes it.
  EXPECT_EQ(*loaded, "\"" + e2e::front_end_url() + "\"");
  auto history = front_end.wait_for_report("history", 5s);
  ASSERT_TRUE(history);
  EXPECT_EQ(*history, "1") << "the error page must not stay in the history";

  // No second error page follows: the one check is over.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(connection.count_colour(connection.geometry(*window), e2e::rgb(0xe8a317)), 0);
}

TEST(ErrorPage, AReloadThatHangsAfterThePageProcessDiedGetsItAt20Seconds) {
  // Once the first load has finished, the first 20 seconds hold nothing more.
  e2e::DesktopSession desktop({.page_steps = "addEventListener('load', () => setTimeout(() => report('done'), 200));"});
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_TRUE(desktop.front_end.wait_for_report("done", 20s));
  const auto area = desktop.connection.geometry(window);
  const e2e::Rgb error_button = e2e::rgb(0xe8a317);

  desktop.front_end.set_mode(e2e::FixtureServer::Mode::AcceptAndHang);
  // Its page process ends, as in a crash, and the front end comes back.
  const auto pages = e2e::page_processes(melvo.pid());
  ASSERT_FALSE(pages.empty()) << "no page process";
  for (pid_t page : pages) ::kill(page, SIGKILL);
  std::this_thread::sleep_for(15s);
  EXPECT_EQ(desktop.connection.count_colour(area, error_button), 0) << "error page before 20 s";
  EXPECT_TRUE(e2e::eventually([&] { return desktop.connection.count_colour(area, error_button) > 1000; }, 12s))
      << "no error page\n" << melvo.output();
}

}  // namespace
