#include "trellis/linux/x11_key_presses.hpp"

namespace trellis::detail {

bool X11KeyPresses::press(unsigned keycode) {
  if (keycode >= keycodes) return false;
  std::lock_guard lock(mutex_);
  if (down_[keycode]) return false;
  down_[keycode] = true;
  ++count_[keycode];
  return true;
}

void X11KeyPresses::release(unsigned keycode) {
  if (keycode >= keycodes) return;
  std::lock_guard lock(mutex_);
  down_[keycode] = false;
}

std::uint64_t X11KeyPresses::count(unsigned keycode) const {
  if (keycode >= keycodes) return 0;
  std::lock_guard lock(mutex_);
  return count_[keycode];
}

bool X11KeyPresses::end_unless_pressed_since(unsigned keycode, std::uint64_t& seen) {
  if (keycode >= keycodes) return true;
  std::lock_guard lock(mutex_);
  if (count_[keycode] != seen) {
    seen = count_[keycode];
    return false;
  }
  // The server's release may never reach us (the grab ended with another
  // key): without this the next real press would pass for a repeat.
  down_[keycode] = false;
  return true;
}

}  // namespace trellis::detail
