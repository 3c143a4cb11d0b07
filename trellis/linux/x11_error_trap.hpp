#pragma once
// Catches the X errors of the requests sent on one connection while it
// exists, so that a refused grab becomes a value instead of the default
// handler ending the process. Errors of other connections, and of requests
// sent before it, go to the handler that was installed before.
#include <X11/Xlib.h>

#include <string>

namespace trellis::detail {

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits until the server has handled every request sent so far; the code
  // of the first error among them, 0 for none.
  int sync();

 private:
  Display* display_;
  XErrorHandler previous_;
};

// The server's description of an error code, then " (os error N)".
std::string x11_error_message(Display* display, int code);

}  // namespace trellis::detail
