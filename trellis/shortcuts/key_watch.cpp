/*
 * Polls the key from a watch thread until KeyPresses accepts the watch as over; a query that gets
 * no answer ends the watch at once.
 */
#include "trellis/shortcuts/key_watch.hpp"

#include <thread>

namespace trellis::detail {

void watch_key_until_up(const KeyDownQuery& key_down, unsigned keycode, std::uint32_t id, KeyPresses& presses,
                        std::uint64_t seen, std::chrono::milliseconds interval) {
  for (;;) {
    const std::optional<bool> down = key_down(keycode);
    if (!down) {
      presses.end(keycode, id);
      return;
    }
    if (*down) {
      // Following the count while the key is down ignores presses made during the hold.
      seen = presses.count(keycode);
    } else if (presses.end_unless_pressed_since(keycode, id, seen)) {
      return;
    }
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace trellis::detail
