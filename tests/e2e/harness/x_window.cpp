/*
 * Observes the program's windows and the screen from the test's own X connection: finding a window
 * by title, reading its geometry and map state, asking for a size, and sampling root-window
 * pixels. find_window walks the whole window tree with collect and compares titles, which prefer
 * _NET_WM_NAME and fall back to WM_NAME; geometry gives the root-coordinate rectangle that
 * count_colour then reads. The constructor's error handler makes X errors silent, so a request
 * about a window that has gone away does not end the process.
 */
#include "tests/e2e/harness/x_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace e2e {

Rgb rgb(std::uint32_t hex) {
  // Splits 0xRRGGBB into bytes; 0xe8a317 gives r 0xe8, g 0xa3, b 0x17.
  return Rgb{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

std::string to_string(const Rgb& c) {
  char text[8];
  // Seven characters and the terminator fill the eight-byte buffer, as in "#e8a317".
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

namespace {
// A window that goes away between two requests is a finding of the test, not
// a reason for Xlib to end the test process.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

XConnection::XConnection(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
  // The handler is process-wide, so it silences errors on every connection of the test, not only
  // this one.
  XSetErrorHandler(ignore_x_error);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

std::string XConnection::title(Window window) {
  const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display_, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    // count is in bytes for this 8-bit UTF-8 property, so the text is taken by length.
    text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
  }
  char* name = nullptr;
  if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

namespace {

// Depth first, each window before its children, so out ends with every descendant of w; if
// XQueryTree fails, for instance for a window destroyed mid-walk, that subtree is skipped.
void collect(Display* d, Window w, std::vector<Window>& out) {
  Window root, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    out.push_back(children[i]);
    collect(d, children[i], out);
  }
  if (children != nullptr) XFree(children);
}

}  // namespace

std::optional<Window> XConnection::find_window(const std::string& wanted, std::chrono::milliseconds timeout,
                                              bool shown) {
  // A do-while, so the tree is searched at least once even with a zero timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    std::vector<Window> all;
    collect(display_, DefaultRootWindow(display_), all);
    // GDK's group leader carries the title too; the real window is the
    // largest one that does.
    std::optional<Window> best;
    long best_area = 0;
    for (Window w : all) {
      if (title(w) != wanted) continue;
      XWindowAttributes a;
      // Unreadable attributes mean the window is gone; InputOnly windows have no picture.
      if (XGetWindowAttributes(display_, w, &a) == 0 || a.c_class == InputOnly) continue;
      if (shown && a.map_state != IsViewable) continue;
      const long area = static_cast<long>(a.width) * a.height;
      // Only a strictly larger area replaces the best, so among equal areas the first in tree
      // order is kept.
      if (area > best_area) {
        best = w;
        best_area = area;
      }
    }
    // A best match of 100 pixels or fewer, such as a 10x10 window, counts as not found yet, and
    // the search sleeps 50 ms and tries again until the deadline.
    if (best && best_area > 100) return best;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// The origin is translated into root coordinates, so any frame drawn around the window is left
// out; width and height come from the window's own attributes.
Geometry XConnection::geometry(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return Geometry{x, y, attributes.width, attributes.height};
}

bool XConnection::is_viewable(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  return attributes.map_state == IsViewable;
}

void XConnection::request_size(Window window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(display_);
}

Rgb XConnection::pixel(int x, int y) {
  // Reads a 1x1 image of the root; the shifts take red from bits 16 to 23, green from 8 to 15 and
  // blue from 0 to 7, the layout of the 24-bit screen Xvfb is started with in this harness.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

long XConnection::count_colour(const Geometry& area, const Rgb& colour) {
  // One request for the whole rectangle rather than one per pixel; area must lie within the
  // screen.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  long count = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      // Exact match with no tolerance, so blended edge pixels are not counted.
      if (Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)} ==
          colour) {
        ++count;
      }
    }
  }
  XDestroyImage(image);
  return count;
}

void XConnection::save_screenshot(const std::string& png_path) {
  // Runs ImageMagick's import on this connection's display; a failure is only reported on standard
  // error and never fails the test.
  const std::string command = "import -display " + std::string(DisplayString(display_)) + " -window root '" +
                              png_path + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "screenshot failed: %s\n", png_path.c_str());
}

}  // namespace e2e
