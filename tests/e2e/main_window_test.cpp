/*
 * End-to-end checks of the main window: it loads the front end from a FixtureServer, opens at a
 * set size and keeps a minimum, carries the icon files in _NET_WM_ICON, shows the error page for a
 * hanging front end or a path of its own scheme, and starts or fails cleanly for each display and
 * platform environment. Each test builds its own X server, temporary home and MelvoApp, and judges
 * the result from outside through window properties, pixel counts and the program's output. The
 * error page is recognised by colour: more than half the window in error_background and over 1000
 * pixels of error_button.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/window_manager.hpp"
#include "tests/e2e/harness/x_window.hpp"
#include "tests/e2e/harness/xvfb.hpp"
#include "tests/unit/png_file.hpp"

namespace {

using namespace std::chrono_literals;

// The two colours by which the error page is recognised; count_colour matches them exactly.
const e2e::Rgb error_background = e2e::rgb(0x17130f);
const e2e::Rgb error_button = e2e::rgb(0xe8a317);

// Screenshots land in the build's output directory for a person to look at; none is compared.
std::string screenshot_path(const std::string& name) { return std::string(MELVO_E2E_OUTPUT_DIR) + "/" + name + ".png"; }

TEST(MainWindow, OpensTheFrontEndInAWindowOfItsSettings) {
  e2e::Xvfb x(/*with_window_manager=*/true);
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port());
  e2e::TempDir home;
  e2e::MelvoApp melvo(x.display(), home);
  e2e::XConnection connection(x.display());

  // find_window only succeeds for a viewable window larger than 100 pixels, so this waits until
  // the window is shown.
  auto window = connection.find_window("Melvo", 15s);
  ASSERT_TRUE(window) << melvo.output();
  ASSERT_TRUE(front_end.wait_for_report("loaded", 15s)) << melvo.output();

  const auto requests = front_end.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().path, "/index.html");

  auto size = connection.geometry(*window);
  EXPECT_EQ(size.width, 1100);
  EXPECT_EQ(size.height, 760);

  // Asks for 300x200 and polls up to 50 times, 100 ms apart, until the size changes; the window
  // must settle at 720x520, not at the size asked for.
  connection.request_size(*window, 300, 200);
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(100ms);
    size = connection.geometry(*window);
    if (size.width != 1100 || size.height != 760) break;
  }
  EXPECT_EQ(size.width, 720);
  EXPECT_EQ(size.height, 520);
  connection.save_screenshot(screenshot_path("main-window"));
  // Standard error is the program's own: the engine's start-up report stays
  // out of it.
  EXPECT_EQ(melvo.output().find("qt.webenginecontext"), std::string::npos) << melvo.output();
}

// One case: its name, extra environment, and an optional rules file body.
struct LoggingRules {
  const char* name;
  std::map<std::string, std::string> env;
  std::string conf = {};  // written to a file that QT_LOGGING_CONF names
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const LoggingRules& rules, std::ostream* out) { *out << rules.name; }

class UsersLoggingRules : public testing::TestWithParam<LoggingRules> {};

// Asking for the engine's messages, at any level, brings its report back.
TEST_P(UsersLoggingRules, StillShowTheEnginesStartReport) {
  if (e2e::program_backend() != "qt") GTEST_SKIP() << "only Qt's engine writes such a report";
  e2e::Xvfb x;
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port());
  e2e::TempDir home;
  // A copy, so QT_LOGGING_CONF can be added without touching the parameter.
  auto env = GetParam().env;
  // An empty conf means no rules file and no QT_LOGGING_CONF.
  if (!GetParam().conf.empty()) {
    const std::string file = home.path() + "/qtlogging.ini";
    std::ofstream(file) << GetParam().conf;
    env["QT_LOGGING_CONF"] = file;
  }
  e2e::MelvoApp melvo(x.display(), home, env);
  ASSERT_TRUE(front_end.wait_for_report("loaded", 20s)) << melvo.output();
  EXPECT_NE(melvo.output().find("qt.webenginecontext: "), std::string::npos) << melvo.output();
}

// The name generator makes each case's name part of the test name, such as InfoInTheEnvironment.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsersLoggingRules,
    testing::Values(LoggingRules{"DebugInTheEnvironment", {{"QT_LOGGING_RULES", "qt.webenginecontext.debug=true"}}},
                    LoggingRules{"InfoInTheEnvironment",
                                 {{"QT_LOGGING_RULES", "qt.qpa.*=false;qt.webenginecontext.info=true"}}},
                    LoggingRules{"TheWholeCategoryInARulesFile", {}, "[Rules]\nqt.webenginecontext=true\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MainWindow, CarriesTheProgramIconInEverySizeOfItsFiles) {
  e2e::DesktopSession desktop;
  desktop.start();
  const Window window = desktop.main_window();

  auto icons = e2e::window_icons(desktop.display(), window);
  // Sorted by width, so the sides compare against the ascending list whatever order the property
  // held.
  std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) { return a.width < b.width; });
  std::vector<int> sides;
  for (const auto& icon : icons) {
    EXPECT_EQ(icon.height, icon.width);
    sides.push_back(icon.width);
  }
  // Exactly these seven sizes, none more and none missing.
  ASSERT_EQ(sides, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
  for (const auto& icon : icons) {
    const std::string file = std::string(MELVO_ICONS_DIR) + "/hicolor/" + std::to_string(icon.width) + "x" +
                             std::to_string(icon.width) + ".png";
    const auto decoded = melvo_test::decode_png(melvo_test::read_file(file));
    ASSERT_TRUE(decoded) << file;
    // The same picture, allowing for the rounding of toolkits that keep
    // colours multiplied by alpha: compared so, to within one step.
    ASSERT_EQ(icon.argb.size() * 4, decoded->rgba.size()) << file;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < icon.argb.size(); ++i) {
      const auto* p = &decoded->rgba[i * 4];
      const std::uint32_t shown = icon.argb[i];
      // Both sides are multiplied by alpha before comparing; for shown 0x80ff0000, red is
      // 255*128/255 = 128, and a file pixel 255,0,0,128 gives the same 128.
      const int alpha = static_cast<int>(shown >> 24);
      bool same = std::abs(alpha - p[3]) <= 1;
      for (int c = 0; c < 3; ++c) {
        // c of 0, 1, 2 selects shifts 16, 8, 0, that is red, green and blue, matching rgba order
        // in the file.
        const int shown_channel = static_cast<int>((shown >> (16 - 8 * c)) & 0xff) * alpha / 255;
        const int file_channel = p[c] * p[3] / 255;
        same = same && std::abs(shown_channel - file_channel) <= 1;
      }
      differing += same ? 0 : 1;
    }
    EXPECT_EQ(differing, 0u) << "the picture of " << file;
  }
}

TEST(MainWindow, AFrontEndThatNeverAnswersGetsTheErrorPageAt20Seconds) {
  e2e::Xvfb x;
  // AcceptAndHang accepts the connection and never answers.
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port(), e2e::FixtureServer::Mode::AcceptAndHang);
  e2e::TempDir home;
  e2e::MelvoApp melvo(x.display(), home);
  e2e::XConnection connection(x.display());
  auto window = connection.find_window("Melvo", 15s);
  ASSERT_TRUE(window) << melvo.output();
  const auto area = connection.geometry(*window);

  // Fifteen seconds in, the error page must not be there yet.
  std::this_thread::sleep_for(15s);
  EXPECT_EQ(connection.count_colour(area, error_button), 0) << "error page before 20 s";

  const auto deadline = std::chrono::steady_clock::now() + 15s;
  // Then waits up to 15 s more, so the page passes if it appears between about 15 and 30 s after
  // the window was found.
  while (connection.count_colour(area, error_button) <= 1000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  connection.save_screenshot(screenshot_path("error-page"));
  // More than half of the window's pixels must be the error background.
  const long pixels = static_cast<long>(area.width) * area.height;
  EXPECT_GT(connection.count_colour(area, error_background), pixels / 2);
  EXPECT_GT(connection.count_colour(area, error_button), 1000);
}

TEST(MainWindow, AFrontEndThatRefusesTheConnectionKeepsTheEnginesFailure) {
  e2e::Xvfb x;  // nothing listens on the front end's port
  e2e::TempDir home;
  e2e::MelvoApp melvo(x.display(), home);
  e2e::XConnection connection(x.display());
  auto window = connection.find_window("Melvo", 15s);
  ASSERT_TRUE(window) << melvo.output();

  // Waits well past the 20 s at which a hanging front end gets the error page.
  std::this_thread::sleep_for(23s);
  connection.save_screenshot(screenshot_path("refused"));
  EXPECT_FALSE(melvo.wait_for_exit(10ms)) << "the program must keep running\n" << melvo.output();
  ASSERT_TRUE(connection.is_viewable(*window));
  // A refused connection leaves the engine's own failure shown, not the error page.
  EXPECT_EQ(connection.count_colour(connection.geometry(*window), error_button), 0);
}

struct DisplaylessStart {
  const char* name;
  std::map<std::string, std::string> env;  // over a start with no display
};

void PrintTo(const DisplaylessStart& start, std::ostream* out) { *out << start.name; }

class AFirstStartWithoutADisplay : public testing::TestWithParam<DisplaylessStart> {};

// Whatever the toolkit would try: the start fails as any other does, with the
// program's own line, and never through an abort inside the toolkit.
TEST_P(AFirstStartWithoutADisplay, FailsWith101AndSaysWhy) {
  e2e::TempDir home;
  // An empty display string starts the program with no display.
  e2e::MelvoApp melvo("", home, GetParam().env);
  auto code = melvo.wait_for_exit(30s);
  ASSERT_TRUE(code) << melvo.output();
  // 134 would be an abort, 128 + anything a signal: no core either way.
  EXPECT_EQ(*code, 101) << melvo.output();
  const std::string output = melvo.output();
  EXPECT_TRUE(output.starts_with("Melvo baslatilamadi: ")) << output;
  // Exactly one newline: nothing but the program's own line.
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << "more than the program's line:\n" << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AFirstStartWithoutADisplay,
    testing::Values(DisplaylessStart{"DisplayUnset", {}},
                    DisplaylessStart{"DisplayWithNoServer", {{"DISPLAY", ":999"}}},
                    DisplaylessStart{"WaylandSocketMissing", {{"WAYLAND_DISPLAY", "wayland-missing"}}},
                    DisplaylessStart{"WaylandSessionWithoutWayland", {{"XDG_SESSION_TYPE", "wayland"}}},
                    DisplaylessStart{"XcbChosen", {{"QT_QPA_PLATFORM", "xcb"}}},
                    DisplaylessStart{"XcbChosenWithNoServer", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":999"}}},
                    DisplaylessStart{"WaylandChosenSocketMissing",
                                     {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-missing"}}},
                    DisplaylessStart{"UnknownPlatformChosen", {{"QT_QPA_PLATFORM", "nothing-of-that-name"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// A platform that cannot start is passed over when another one can.
TEST(MainWindow, StartsWhereTheLastPlatformTriedCan) {
  e2e::Xvfb x;
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port());
  e2e::TempDir home;
  // The platform list is tried in order; wayland cannot start with its socket missing, so the
  // window must come up through xcb on Xvfb.
  e2e::MelvoApp melvo(x.display(), home,
                      {{"WAYLAND_DISPLAY", "wayland-missing"}, {"XDG_SESSION_TYPE", "wayland"},
                       {"QT_QPA_PLATFORM", "wayland;xcb"}});
  e2e::XConnection connection(x.display());
  ASSERT_TRUE(connection.find_window("Melvo", 15s)) << melvo.output();
  ASSERT_TRUE(front_end.wait_for_report("loaded", 15s)) << melvo.output();
}

// Without a display, a platform that needs none still runs the program.
TEST(MainWindow, RunsOffscreenWithoutADisplay) {
  if (e2e::program_backend() != "qt") GTEST_SKIP() << "GTK has no platform that needs no display";
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port());
  e2e::TempDir home;
  // The offscreen platform needs no display, so the empty display string is no obstacle.
  e2e::MelvoApp melvo("", home, {{"QT_QPA_PLATFORM", "offscreen"}});
  ASSERT_TRUE(front_end.wait_for_report("loaded", 20s)) << melvo.output();
  // The 10 ms wait must time out: the program keeps running.
  EXPECT_FALSE(melvo.wait_for_exit(10ms)) << melvo.output();
}

}  // namespace

namespace {

TEST(MainWindow, EveryPathOfTheProgramsSchemeShowsTheErrorPage) {
  e2e::Xvfb x;
  e2e::FixtureServer front_end("127.0.0.1", e2e::front_end_port());
  // The front end's page navigates to a path of the program's scheme carrying a query and a
  // fragment.
  front_end.set_test_script("location.href = 'melvo://localhost/some/other/path.png?x=1#y';");
  e2e::TempDir home;
  e2e::MelvoApp melvo(x.display(), home);
  e2e::XConnection connection(x.display());
  auto window = connection.find_window("Melvo", 15s);
  ASSERT_TRUE(window) << melvo.output();
  const auto area = connection.geometry(*window);
  // Waits up to 15 s for more than 1000 error_button pixels.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (connection.count_colour(area, error_button) <= 1000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(200ms);
  }
  // The same two colour checks that recognise the error page elsewhere.
  EXPECT_GT(connection.count_colour(area, error_background), static_cast<long>(area.width) * area.height / 2);
  EXPECT_GT(connection.count_colour(area, error_button), 1000);
}

}  // namespace
