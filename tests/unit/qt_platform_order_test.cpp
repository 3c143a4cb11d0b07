/*
 * Checks platform_order against a table of environments. Each case sets some of qt_qpa_platform,
 * wayland_display and xdg_session_type, and gives the expected list of platform names to try.
 */
#include <gtest/gtest.h>

#include "trellis/qt/platform_order.hpp"

namespace {

using trellis::detail::PlatformEnvironment;
using trellis::detail::platform_order;
using Order = std::vector<std::string>;

struct Case {
  const char* what;
  PlatformEnvironment environment;
  Order order;
};

// As Qt 6.4 tries them: a set QT_QPA_PLATFORM alone decides; otherwise a
// Wayland session goes before X11, which is tried in every case.
TEST(QtPlatformOrder, FollowsQtsChoice) {
  // A Wayland display counts even when it is empty, while an empty choice counts as unset. A set
  // choice is lowercased, split at ';' and cut at ':', and empty names are dropped, so ";:x;"
  // gives an empty list with no xcb added.
  const std::vector<Case> cases = {
      {"nothing set", {}, {"xcb"}},
      {"a Wayland display", {.wayland_display = "wayland-0"}, {"wayland", "xcb"}},
      {"an empty Wayland display", {.wayland_display = ""}, {"wayland", "xcb"}},
      {"a Wayland session", {.xdg_session_type = "wayland"}, {"wayland", "xcb"}},
      {"an X11 session", {.xdg_session_type = "x11"}, {"xcb"}},
      {"xcb chosen in a Wayland session",
       {.qt_qpa_platform = "xcb", .wayland_display = "wayland-0", .xdg_session_type = "wayland"},
       {"xcb"}},
      {"an empty choice", {.qt_qpa_platform = "", .wayland_display = "wayland-0"}, {"wayland", "xcb"}},
      {"a list with arguments, in any case",
       {.qt_qpa_platform = "XCB;offscreen:fontengine=freetype"},
       {"xcb", "offscreen"}},
      {"empty entries", {.qt_qpa_platform = ";wayland-egl;;"}, {"wayland-egl"}},
      {"nothing but separators", {.qt_qpa_platform = ";:x;"}, {}},
  };
  for (const auto& [what, environment, order] : cases) EXPECT_EQ(platform_order(environment), order) << what;
}

}  // namespace
