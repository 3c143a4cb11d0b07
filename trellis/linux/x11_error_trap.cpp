#include "trellis/linux/x11_error_trap.hpp"

#include <atomic>
#include <mutex>

namespace trellis::detail {

namespace {

// Xlib has one error handler for the whole process, so only one trap is
// set at a time; the mutex makes a second one wait.
std::mutex trap_mutex;
std::atomic<Display*> trapped_display{nullptr};
std::atomic<unsigned long> first_serial{0};
std::atomic<int> first_error{0};
std::atomic<XErrorHandler> outer_handler{nullptr};

int on_x_error(Display* display, XErrorEvent* error) {
  if (display == trapped_display.load() && error->serial >= first_serial.load()) {
    int none = 0;
    first_error.compare_exchange_strong(none, error->error_code);
    return 0;
  }
  if (XErrorHandler outer = outer_handler.load()) return outer(display, error);
  return 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), previous_(nullptr) {
  trap_mutex.lock();
  // Errors of requests still unanswered belong to whoever sent them.
  XSync(display_, False);
  first_error.store(0);
  first_serial.store(NextRequest(display_));
  trapped_display.store(display_);
  previous_ = XSetErrorHandler(on_x_error);
  outer_handler.store(previous_);
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
  trapped_display.store(nullptr);
  trap_mutex.unlock();
}

int X11ErrorTrap::sync() {
  XSync(display_, False);
  return first_error.exchange(0);
}

std::string x11_error_message(Display* display, int code) {
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

}  // namespace trellis::detail
