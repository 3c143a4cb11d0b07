/*
 * Merges two inputs into one ordered flow of shortcut deliveries, all under one mutex. The event
 * reader calls press, release, due and caught_up, and watch threads call count,
 * end_unless_pressed_since and end. Watches only queue Ended entries. Releases leave only through
 * take_due_locked, which every reader call runs.
 */
#include "trellis/shortcuts/key_presses.hpp"

#include <utility>

namespace trellis::detail {

std::vector<KeyDelivery> KeyPresses::press(unsigned keycode, std::optional<std::uint32_t> id) {
  std::lock_guard lock(mutex_);
  auto deliveries = take_due_locked();
  // A repeat finds down_ still set, so it gives only the due releases and neither counts nor
  // delivers.
  if (keycode >= keycodes || !id || down_[keycode]) return deliveries;
  // Repeats come with no release between: this press is new, so the one
  // before it is over, whatever its watch will say.
  if (open_[keycode]) deliveries.push_back({*std::exchange(open_[keycode], std::nullopt), ShortcutState::Released});
  down_[keycode] = true;
  // Only new presses raise the count, so a watch comparing counts sees a re-press but never a
  // repeat.
  ++count_[keycode];
  open_[keycode] = *id;
  deliveries.push_back({*id, ShortcutState::Pressed});
  return deliveries;
}

std::vector<KeyDelivery> KeyPresses::release(unsigned keycode) {
  std::lock_guard lock(mutex_);
  if (keycode < keycodes) down_[keycode] = false;
  return take_due_locked();
}

std::uint64_t KeyPresses::count(unsigned keycode) const {
  if (keycode >= keycodes) return 0;
  std::lock_guard lock(mutex_);
  return count_[keycode];
}

bool KeyPresses::end_unless_pressed_since(unsigned keycode, std::uint32_t id, std::uint64_t& seen) {
  if (keycode >= keycodes) return true;
  std::lock_guard lock(mutex_);
  // For example, a watch holding seen 3 finds count 4: a newer press came, so seen becomes 4 and
  // the watch goes on.
  if (count_[keycode] != seen) {
    seen = count_[keycode];
    return false;
  }
  ended_.push_back({keycode, id});
  return true;
}

void KeyPresses::end(unsigned keycode, std::uint32_t id) {
  if (keycode >= keycodes) return;
  std::lock_guard lock(mutex_);
  ended_.push_back({keycode, id});
}

std::vector<KeyDelivery> KeyPresses::due() {
  std::lock_guard lock(mutex_);
  return take_due_locked();
}

bool KeyPresses::pending() const {
  std::lock_guard lock(mutex_);
  return !ended_.empty();
}

std::vector<KeyDelivery> KeyPresses::caught_up() {
  std::lock_guard lock(mutex_);
  for (const Ended& watch : ended_) down_[watch.keycode] = false;
  return take_due_locked();
}

std::vector<KeyDelivery> KeyPresses::take_due_locked() {
  std::vector<KeyDelivery> deliveries;
  std::erase_if(ended_, [&](const Ended& watch) {
    // The ended watch stays queued while the stream still has its key down.
    if (down_[watch.keycode]) return false;
    // A watch that a newer press outlived has nothing left to release.
    if (open_[watch.keycode] == watch.id) {
      open_[watch.keycode].reset();
      deliveries.push_back({watch.id, ShortcutState::Released});
    }
    return true;
  });
  return deliveries;
}

}  // namespace trellis::detail
