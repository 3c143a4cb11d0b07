/*
 * Answers key_down from the whole keymap, read on the shared connection under the mutex.
 */
#include "trellis/linux/x11_key_state.hpp"

namespace trellis::detail {

X11KeyState::~X11KeyState() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<bool> X11KeyState::key_down(unsigned keycode) {
  std::lock_guard lock(mutex_);
  if (display_ == nullptr) return std::nullopt;
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  // The byte index is kept inside the 32-byte map: keycode 300 reads byte 5, bit 4.
  return (static_cast<unsigned char>(keys[keycode / 8 % 32]) & (1u << (keycode % 8))) != 0;
}

}  // namespace trellis::detail
