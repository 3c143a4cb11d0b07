#pragma once
// The presses and releases of shortcut keys, in the order in which they
// reach the handler. The facility's stream of key events, read in its order,
// tells which keys are down and which presses are new (a held key repeats as
// presses with no release between); the key watches tell when a press has
// ended. A release is handed on once its watch has ended and the stream,
// read up to that point, has the key up too: so a repeat still waiting in the
// stream when the watch ends is no new press, and every press and release
// leaves in the stream's order. A new press after the stream had the key up
// also ends the press before it, whose watch may not have looked since (a
// busy machine delays it): its release goes first. Key codes are the
// system's, below 256.
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "trellis/shortcuts/global_shortcut.hpp"

namespace trellis::detail {

struct KeyDelivery {
  std::uint32_t id;  // the shortcut's identifier
  ShortcutState state;
  friend bool operator==(const KeyDelivery&, const KeyDelivery&) = default;
};

class KeyPresses {
 public:
  // The stream's reader, for each key event in the stream's order. A press
  // of the key of shortcut id (none: of no shortcut) gives the releases due
  // before it, then its Pressed when it is a new press.
  std::vector<KeyDelivery> press(unsigned keycode, std::optional<std::uint32_t> id);
  // The stream has the key up: the releases due now.
  std::vector<KeyDelivery> release(unsigned keycode);

  // Any thread: how many new presses the key has had.
  [[nodiscard]] std::uint64_t count(unsigned keycode) const;
  // A watch of press id found its key up. When no press came after the one
  // it counted in seen, the watch is over and this is true; otherwise seen
  // takes the new count.
  bool end_unless_pressed_since(unsigned keycode, std::uint32_t id, std::uint64_t& seen);
  // The watch of press id cannot go on: it is over.
  void end(unsigned keycode, std::uint32_t id);

  // The stream's reader: the releases due now.
  std::vector<KeyDelivery> due();
  // Whether a watch is over whose release has not been handed on.
  [[nodiscard]] bool pending() const;
  // The stream's reader, once every event sent so far has been read: the
  // keys of ended watches that the stream still has down lost their release
  // on the way (on X11, a grab that ended with another key); they are up.
  std::vector<KeyDelivery> caught_up();

 private:
  struct Ended {
    unsigned keycode;
    std::uint32_t id;
  };
  static constexpr std::size_t keycodes = 256;
  std::vector<KeyDelivery> take_due_locked();

  mutable std::mutex mutex_;
  std::array<bool, keycodes> down_{};
  std::array<std::uint64_t, keycodes> count_{};
  // Per key, the press handed on whose release is not.
  std::array<std::optional<std::uint32_t>, keycodes> open_{};
  std::deque<Ended> ended_;  // in the order the watches ended
};

}  // namespace trellis::detail
