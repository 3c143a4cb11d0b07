#pragma once
// The keyboard's state, asked on one X connection that every key watch
// shares: watches come and go with presses, the connection stays one.
#include <X11/Xlib.h>

#include <mutex>
#include <optional>

namespace trellis::detail {

class X11KeyState {
 public:
  // Takes the connection; null when none could be opened.
  explicit X11KeyState(Display* display) : display_(display) {}
  ~X11KeyState();
  X11KeyState(const X11KeyState&) = delete;
  X11KeyState& operator=(const X11KeyState&) = delete;

  // Any thread: whether the key is down; none without a connection.
  std::optional<bool> key_down(unsigned keycode);

 private:
  std::mutex mutex_;
  Display* display_;
};

}  // namespace trellis::detail
