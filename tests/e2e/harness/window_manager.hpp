#pragma once
// What a user asks of the window manager, and what it shows, read from the
// root window's properties (EWMH and ICCCM).
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The windows the window manager manages, oldest first.
std::vector<Window> client_windows(Display* display);
// The managed windows with exactly that title.
std::vector<Window> windows_titled(Display* display, const std::string& title);

// WM_STATE: 1 normal, 3 minimized (iconic); nothing when withdrawn (hidden).
std::optional<long> wm_state(Display* display, Window window);
Window active_window(Display* display);

// _NET_WM_ICON: the window's pictures, each pixel as 0xAARRGGBB.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};
std::vector<WindowIcon> window_icons(Display* display, Window window);

// As the close button does: the window manager asks the program to close it.
void request_close(Display* display, Window window);
void request_minimize(Display* display, Window window);

// A click at a point of the screen, as the pointer makes it; button 1 is the
// left one, 2 the middle one.
void click_at(Display* display, int x, int y, unsigned button = 1);
// A key pressed and, after a moment, let go, as the keyboard makes it.
void press_key(Display* display, KeySym key);

}  // namespace e2e
