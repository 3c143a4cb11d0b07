// Windows made from window settings on Win32, and the window operations the
// shell uses, under Wine. There is no web view: the content area is empty.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "src/lib/handle_window_event.hpp"
#include "trellis/win32/message_loop.hpp"
#include "trellis/win32/window_style.hpp"
#include "trellis/app/window.hpp"
#include "trellis/app/window_builder.hpp"

namespace {

using melvo_context::WindowSettings;

// Each test starts its own runtime. With hide_on_close, the shell's window-event listener is
// installed, which decides what a close request does.
class Windows : public testing::Test {
 protected:
  void start(bool hide_on_close) {
    trellis::Hooks hooks;
    if (hide_on_close) hooks.window_event_listeners.push_back(melvo_lib::handle_window_event);
    auto started = trellis::detail::start_runtime(melvo_context::build_app_context({}), {}, std::move(hooks));
    ASSERT_TRUE(started.has_value());
    app.emplace(*started);
  }

  // The compiled-in entry `main`, as the set-up hook builds it.
  HWND build_main() {
    // Entry 0 of window_list is the compiled-in main window; at() throws if the list is empty.
    auto builder = trellis::WindowBuilder::from_settings(*app, app->settings().application.window_list.at(0));
    EXPECT_TRUE(builder.has_value());
    auto window = std::move(*builder).build();
    EXPECT_TRUE(window.has_value());
    // Finds the window by its class and its title, so a failed build shows up as nullptr in the
    // caller's assertion.
    return FindWindowW(L"trellis-window", L"Melvo");
  }

  std::optional<trellis::App> app;
};

SIZE client_size(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right - client.left, client.bottom - client.top};
}

TEST_F(Windows, MainIsMadeAsItsSettingsSay) {
  start(false);
  HWND window = build_main();
  ASSERT_NE(window, nullptr);
  // At 96 DPI, one logical pixel is one device pixel, so the 1100 x 760 from the settings can be
  // compared with the client area directly.
  ASSERT_EQ(GetDpiForSystem(), 96u);  // so logical pixels are the system's
  EXPECT_TRUE(IsWindowVisible(window));
  const SIZE client = client_size(window);
  EXPECT_EQ(client.cx, 1100);
  EXPECT_EQ(client.cy, 760);

  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD framed = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  EXPECT_EQ(style & framed, framed);
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  EXPECT_NE(ex_style & WS_EX_APPWINDOW, 0u);  // a taskbar button
  EXPECT_EQ(ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE), 0u);
  // A nonzero result means a large icon was set on the window.
  EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);

  // The least size is that of a 720 x 520 content area; no largest size.
  MINMAXINFO limits{};
  // The maximum is preset to 12345, so an unchanged value after the message shows that the window
  // sets no largest size.
  limits.ptMaxTrackSize = POINT{12345, 12345};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  RECT least{0, 0, 720, 520};
  // Turns the 720 x 520 content area into the outer size for the window's own styles, which is
  // what ptMinTrackSize holds.
  AdjustWindowRectEx(&least, style, FALSE, ex_style);
  EXPECT_EQ(limits.ptMinTrackSize.x, least.right - least.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.bottom - least.top);
  EXPECT_EQ(limits.ptMaxTrackSize.x, 12345);

  const auto facts = app->runtime()->window_facts("main");
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->title, "Melvo");
  EXPECT_TRUE(facts->visible);
  EXPECT_EQ(facts->inner_width, 1100);
  EXPECT_EQ(facts->scale_factor, 1.0);

  // A second build from the same entry reuses the label `main` and is refused.
  auto again = trellis::WindowBuilder::from_settings(*app, app->settings().application.window_list.at(0));
  auto second = std::move(*again).build();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().message, "a window with label `main` already exists");
}

// The side of the picture of one of the window's icons, or 0.
int icon_side(HWND window, WPARAM kind) {
  auto* icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
  ICONINFO info{};
  // GetIconInfo hands back copies of the bitmaps, and they are deleted below.
  if (icon == nullptr || GetIconInfo(icon, &info) == 0) return 0;
  BITMAP bitmap{};
  // A monochrome icon has no colour bitmap; its mask has the same width, which is all that is read
  // here.
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST_F(Windows, MainShowsTheProgramIconAtTheSizesTheSystemDrawsIt) {
  start(false);
  HWND window = build_main();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(icon_side(window, ICON_SMALL), GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(icon_side(window, ICON_BIG), GetSystemMetrics(SM_CXICON));
  // The two system sizes differ, so an icon with a single image size cannot satisfy both checks.
  EXPECT_NE(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CXICON));
}

TEST_F(Windows, OperationsHideShowRestoreAndBringToTheFront) {
  start(false);
  HWND window = build_main();
  ASSERT_NE(window, nullptr);
  const trellis::Window main = app->get_window("main").value();

  ASSERT_TRUE(main.hide().has_value());
  EXPECT_FALSE(IsWindowVisible(window));
  ASSERT_TRUE(main.show().has_value());
  EXPECT_TRUE(IsWindowVisible(window));

  // Hidden while minimized: shown, it stays minimized until unminimized.
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(main.hide().has_value());
  ASSERT_TRUE(main.show().has_value());
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(IsIconic(window));
  ASSERT_TRUE(main.unminimize().has_value());
  EXPECT_FALSE(IsIconic(window));

  // Another window takes the foreground, so set_focus must really bring main back to the front.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                               nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(main.set_focus().has_value());
  EXPECT_EQ(GetForegroundWindow(), window);
  DestroyWindow(other);

  EXPECT_FALSE(main.navigate("https://app.melvo.example/").has_value());  // no web view
}

TEST_F(Windows, ACloseRequestThatTheShellPreventsHidesTheWindow) {
  start(true);
  HWND window = build_main();
  ASSERT_NE(window, nullptr);
  // SendMessageW returns only after the close has been handled, so the checks that follow see its
  // outcome.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(app->get_window("main").has_value());
}

TEST_F(Windows, ACloseRequestNobodyPreventsDestroysTheWindow) {
  start(false);
  HWND window = build_main();
  ASSERT_NE(window, nullptr);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  // A destroyed window is also gone from the app's windows under its label.
  EXPECT_FALSE(app->get_window("main").has_value());
}

// Each case lists style and extended-style bits that must be set and bits that must be clear, and
// the show command. A 0 mask checks nothing, since x & 0 is always 0.
TEST(WindowStyle, SettingsThatMeanSomethingOnWin32ChangeTheStyles) {
  struct Case {
    std::string what;
    void (*change)(WindowSettings&);
    DWORD style_with, style_without, ex_with, ex_without;
    int show_command;
  };
  const DWORD frame = WS_CAPTION | WS_SYSMENU;
  const std::vector<Case> cases{
      {"defaults", [](WindowSettings&) {}, frame | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP,
       WS_EX_APPWINDOW, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, SW_SHOWNORMAL},
      {"not resizable", [](WindowSettings& s) { s.user_resizable = false; }, frame | WS_MINIMIZEBOX,
       WS_THICKFRAME | WS_MAXIMIZEBOX, 0, 0, SW_SHOWNORMAL},
      {"no minimize, no maximize",
       [](WindowSettings& s) {
         s.can_minimize = false;
         s.can_maximize = false;
       },
       frame | WS_THICKFRAME, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, SW_SHOWNORMAL},
      {"no native frame", [](WindowSettings& s) { s.native_frame = false; }, WS_POPUP, WS_CAPTION, 0, 0,
       SW_SHOWNORMAL},
      {"on top", [](WindowSettings& s) { s.keep_on_top = true; }, 0, 0, WS_EX_TOPMOST, 0, SW_SHOWNORMAL},
      {"no taskbar button", [](WindowSettings& s) { s.hide_from_taskbar = true; }, 0, 0, WS_EX_TOOLWINDOW,
       WS_EX_APPWINDOW, SW_SHOWNORMAL},
      {"never focused", [](WindowSettings& s) { s.can_take_focus = false; }, 0, 0, WS_EX_NOACTIVATE, 0,
       SW_SHOWNOACTIVATE},
      {"not focused at start", [](WindowSettings& s) { s.starts_focused = false; }, 0, 0, 0, WS_EX_NOACTIVATE,
       SW_SHOWNOACTIVATE},
      {"maximized", [](WindowSettings& s) { s.starts_maximized = true; }, 0, 0, 0, 0, SW_SHOWMAXIMIZED},
      {"not visible", [](WindowSettings& s) { s.starts_visible = false; }, 0, 0, 0, 0, SW_HIDE},
      {"full screen", [](WindowSettings& s) { s.starts_fullscreen = true; }, WS_POPUP, WS_CAPTION | WS_THICKFRAME,
       0, 0, SW_SHOWNORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowSettings settings;
    // The label is set so that the settings name a window; only the style fields change from case
    // to case.
    settings.window_label = "w";
    c.change(settings);
    const auto look = trellis::detail::window_style(settings);
    EXPECT_EQ(look.style & c.style_with, c.style_with);
    EXPECT_EQ(look.style & c.style_without, 0u);
    EXPECT_EQ(look.ex_style & c.ex_with, c.ex_with);
    EXPECT_EQ(look.ex_style & c.ex_without, 0u);
    EXPECT_EQ(look.show_command, c.show_command);
  }
  // to_pixels scales by DPI / 96, so 1100 × 144 / 96 = 1650.
  EXPECT_EQ(trellis::detail::to_pixels(1100.0, 96), 1100);
  EXPECT_EQ(trellis::detail::to_pixels(1100.0, 144), 1650);
}

}  // namespace
