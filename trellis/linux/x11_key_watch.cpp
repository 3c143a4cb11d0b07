/*
 * Polls the keymap on a connection of its own until the watched key is up and no press has come
 * since the last look, then closes that connection.
 */
#include "trellis/linux/x11_key_watch.hpp"

#include <X11/Xlib.h>

#include <thread>

namespace trellis::detail {

void watch_key_until_up(const std::string& display_name, unsigned keycode, X11KeyPresses& presses,
                        std::uint64_t seen, std::chrono::milliseconds interval) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) {
    // No way to watch: end the press now rather than never.
    presses.release(keycode);
    return;
  }
  for (;;) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const bool down = (static_cast<unsigned char>(keys[keycode / 8 % 32]) & (1u << (keycode % 8))) != 0;
    if (down) {
      // While the key is down, seen follows the count, so only presses after this poll can keep
      // the watch going once the key is up.
      seen = presses.count(keycode);
    } else if (presses.end_unless_pressed_since(keycode, seen)) {
      break;
    }
    std::this_thread::sleep_for(interval);
  }
  XCloseDisplay(display);
}

}  // namespace trellis::detail
