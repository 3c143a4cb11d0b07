/*
 * Reads what the window manager publishes on the root window and on each client window, asks it
 * for changes through client messages sent to the root, and makes synthetic pointer and key input
 * through XTest. Three anonymous helpers do the Xlib work: long_property fetches a list of 32-bit
 * items, name_of fetches the UTF-8 title, and send_to_root posts a request that the window manager
 * picks up through its substructure redirect on the root. No function opens a connection of its
 * own; each works on the Display the caller passes and flushes it after anything it sends.
 */
#include "tests/e2e/harness/window_manager.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace e2e {

namespace {

// Reads up to 1024 items of the named property when its type matches; a missing property, a failed
// request or a format other than 32 all give an empty vector. Xlib hands format-32 items over as
// unsigned long, so the cast reads them in place.
std::vector<unsigned long> long_property(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

// Only _NET_WM_NAME of type UTF8_STRING is read, so a window with just WM_NAME gets an empty title
// here, unlike XConnection::title, which falls back to it.
std::string name_of(Display* display, Window window) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display, "UTF8_STRING", False), &actual, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    // count is the number of 8-bit items, so the title is taken by length, not up to a terminator.
    title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return title;
}

// Builds a 32-bit ClientMessage about window and sends it to the root with both substructure
// masks, where a window manager receives such requests; the remaining data fields stay zero from
// the memset.
void send_to_root(Display* display, Window window, const char* message, long first, long second) {
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace

std::vector<Window> client_windows(Display* display) {
  std::vector<Window> windows;
  // With no window manager running, _NET_CLIENT_LIST is absent, so this and windows_titled find
  // nothing.
  for (unsigned long id : long_property(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
    windows.push_back(static_cast<Window>(id));
  }
  return windows;
}

std::vector<Window> windows_titled(Display* display, const std::string& title) {
  std::vector<Window> found;
  for (Window window : client_windows(display)) {
    // Exact comparison: a title that only contains the wanted text does not match.
    if (name_of(display, window) == title) found.push_back(window);
  }
  return found;
}

std::optional<long> wm_state(Display* display, Window window) {
  const auto values = long_property(display, window, "WM_STATE", XInternAtom(display, "WM_STATE", False));
  // The state is the first field of WM_STATE; a missing property and WithdrawnState both give
  // nullopt, so an empty result means the window is not shown either way.
  if (values.empty() || values[0] == WithdrawnState) return std::nullopt;
  return static_cast<long>(values[0]);
}

Window active_window(Display* display) {
  const auto values = long_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // None when the window manager has not set _NET_ACTIVE_WINDOW.
  return values.empty() ? None : static_cast<Window>(values[0]);
}

void request_close(Display* display, Window window) {
  // The first long is the timestamp, the second the source indication.
  send_to_root(display, window, "_NET_CLOSE_WINDOW", CurrentTime, 2 /* from a pager or taskbar */);
}

std::vector<WindowIcon> window_icons(Display* display, Window window) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<WindowIcon> icons;
  // The length limit of 1 << 24 items lets a large icon set arrive in one read; a 256x256 picture
  // alone takes 65538 items.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 24, False,
                         XA_CARDINAL, &actual, &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return icons;
  }
  // Width, height, then the rows; Xlib hands 32-bit items over as longs.
  const auto* longs = reinterpret_cast<const unsigned long*>(data);
  // Walks width, height, pixels records; for count 836 holding a 16x16 then a 24x24 icon, at goes
  // 2, 258, 260, 836 and stops. A record whose pixels run past count ends the walk, and a format
  // other than 32 yields no icons.
  for (unsigned long at = 0; format == 32 && at + 2 <= count;) {
    WindowIcon icon{static_cast<int>(longs[at]), static_cast<int>(longs[at + 1]), {}};
    const unsigned long pixels = static_cast<unsigned long>(icon.width) * static_cast<unsigned long>(icon.height);
    at += 2;
    if (at + pixels > count) break;
    for (unsigned long i = 0; i < pixels; ++i) icon.argb.push_back(static_cast<std::uint32_t>(longs[at + i]));
    at += pixels;
    icons.push_back(std::move(icon));
  }
  XFree(data);
  return icons;
}

void request_minimize(Display* display, Window window) {
  // WM_CHANGE_STATE with IconicState in the first field asks for minimising; the second field is
  // unused.
  send_to_root(display, window, "WM_CHANGE_STATE", IconicState, 0);
}

void click_at(Display* display, int x, int y, unsigned button) {
  // Moves first, then presses and releases 50 ms apart, so the pointer is at the point before the
  // press and press and release arrive as separate events; screen -1 means the current one.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XFlush(display);
}

void press_key(Display* display, KeySym key) {
  // Holds the key for 200 ms between press and release.
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

}  // namespace e2e
