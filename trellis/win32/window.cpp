/*
 * Window commands that act on the native window found by label. Each command hands with_window the
 * app, the label and an action on that window's state, and returns with_window's result.
 */
#include "trellis/app/window.hpp"

#include "trellis/win32/engine.hpp"
// After the engine: the loop task reaches into its windows.
#include "trellis/app/loop_window.hpp"

namespace trellis {

using detail::with_window;

std::expected<void, Error> Window::show() const {
  // A minimized window is shown minimized.
  return with_window(app_, label_, [](detail::WindowState& state) { ShowWindow(state.window, SW_SHOW); });
}

std::expected<void, Error> Window::hide() const {
  return with_window(app_, label_, [](detail::WindowState& state) { ShowWindow(state.window, SW_HIDE); });
}

// Only a minimized window is restored; a normal or maximized one is left as it is.
std::expected<void, Error> Window::unminimize() const {
  return with_window(app_, label_, [](detail::WindowState& state) {
    HWND window = state.window;
    if (IsIconic(window) != FALSE) ShowWindow(window, SW_RESTORE);
  });
}

// Hidden and minimized windows are not brought forward, and a window that is already foreground is
// left alone.
std::expected<void, Error> Window::set_focus() const {
  return with_window(app_, label_, [](detail::WindowState& state) {
    HWND window = state.window;
    if (IsWindowVisible(window) == FALSE || IsIconic(window) != FALSE) return;
    if (GetForegroundWindow() == window) return;
    SetForegroundWindow(window);
  });
}

// Always fails, whatever the address.
std::expected<void, Error> Window::navigate(std::string) const {
  return std::unexpected(Error{"this Windows build has no web view to load an address in"});
}

}  // namespace trellis
