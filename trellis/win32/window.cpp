#include "trellis/window.hpp"

#include "trellis/win32/engine.hpp"

namespace trellis {

namespace {

// Runs op on the window, on the event-loop thread; a window that no longer
// exists is left alone.
template <class Op>
std::expected<void, Error> with_window(const App& app, const std::string& label, Op op) {
  auto runtime = app.runtime();
  return app.run_on_loop([runtime, label, op] {
    auto& windows = runtime->engine->windows;
    auto it = windows.find(label);
    if (it != windows.end()) op(it->second.window);
  });
}

}  // namespace

std::expected<void, Error> Window::show() const {
  // A minimized window is shown minimized.
  return with_window(app_, label_, [](HWND window) { ShowWindow(window, SW_SHOW); });
}

std::expected<void, Error> Window::hide() const {
  return with_window(app_, label_, [](HWND window) { ShowWindow(window, SW_HIDE); });
}

std::expected<void, Error> Window::unminimize() const {
  return with_window(app_, label_, [](HWND window) {
    if (IsIconic(window) != FALSE) ShowWindow(window, SW_RESTORE);
  });
}

std::expected<void, Error> Window::set_focus() const {
  return with_window(app_, label_, [](HWND window) {
    if (IsWindowVisible(window) == FALSE || IsIconic(window) != FALSE) return;
    if (GetForegroundWindow() == window) return;
    SetForegroundWindow(window);
  });
}

std::expected<void, Error> Window::navigate(std::string) const {
  return std::unexpected(Error{"this Windows build has no web view to load an address in"});
}

}  // namespace trellis
