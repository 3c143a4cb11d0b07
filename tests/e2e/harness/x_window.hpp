#pragma once
// Looks at the program's windows from outside, on the test's own X connection.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace e2e {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb rgb(std::uint32_t hex);
std::string to_string(const Rgb& colour);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

class XConnection {
 public:
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  [[nodiscard]] Display* get() const { return display_; }

  // The window with that title, once it is shown (or, with shown false, as
  // soon as it exists). A window can be made anew while the program starts
  // (the engine may ask for another visual), so a shown one is the one to use.
  std::optional<Window> find_window(const std::string& title, std::chrono::milliseconds timeout, bool shown = true);
  std::string title(Window window);
  Geometry geometry(Window window);  // the client area, in root coordinates
  bool is_viewable(Window window);
  void request_size(Window window, int width, int height);
  // The colour of one pixel of the screen.
  Rgb pixel(int x, int y);
  // How many pixels of the rectangle have exactly that colour.
  long count_colour(const Geometry& area, const Rgb& colour);
  void save_screenshot(const std::string& png_path);

 private:
  Display* display_;
};

}  // namespace e2e
