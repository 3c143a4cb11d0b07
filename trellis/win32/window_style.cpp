/*
 * Derives Win32 styles and the first show command from window settings, and converts logical sizes
 * to pixels.
 */
#include "trellis/win32/window_style.hpp"

#include <cmath>

namespace trellis::detail {

WindowStyle window_style(const melvo_context::WindowSettings& s) {
  WindowStyle look;
  // Fullscreen always drops the frame and the resize border, whatever native_frame says.
  const bool framed = s.native_frame && !s.starts_fullscreen;
  look.style = framed ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU : WS_POPUP;
  if (s.user_resizable && !s.starts_fullscreen) look.style |= WS_THICKFRAME;
  if (s.can_minimize) look.style |= WS_MINIMIZEBOX;
  // A maximize box only appears on resizable windows.
  if (s.can_maximize && s.user_resizable) look.style |= WS_MAXIMIZEBOX;
  if (s.keep_on_top) look.ex_style |= WS_EX_TOPMOST;
  if (s.hide_from_taskbar) look.ex_style |= WS_EX_TOOLWINDOW;
  else look.ex_style |= WS_EX_APPWINDOW;
  if (!s.can_take_focus) look.ex_style |= WS_EX_NOACTIVATE;
  // Checked in order: hidden wins over maximized, and a window that may not take focus is shown
  // without activation.
  if (!s.starts_visible) {
    look.show_command = SW_HIDE;
  } else if (s.starts_maximized) {
    look.show_command = SW_SHOWMAXIMIZED;
  } else if (!s.starts_focused || !s.can_take_focus) {
    look.show_command = SW_SHOWNOACTIVATE;
  } else {
    look.show_command = SW_SHOWNORMAL;
  }
  return look;
}

// Rounded to the nearest pixel: 100 logical at 144 dpi is 150.
int to_pixels(double logical, UINT dpi) {
  return static_cast<int>(std::lround(logical * static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI));
}

}  // namespace trellis::detail
