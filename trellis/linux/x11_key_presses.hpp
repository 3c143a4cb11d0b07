#pragma once
// Which keys have gone down for a shortcut, and how often. Tells a held
// key's repeats from new presses, and lets a key watch notice a press that
// came and went between two of its queries.
#include <array>
#include <cstdint>
#include <mutex>

namespace trellis::detail {

class X11KeyPresses {
 public:
  // A press that the server reports; false for a repeat of a key still down.
  bool press(unsigned keycode);
  // The server reports the key up.
  void release(unsigned keycode);
  [[nodiscard]] std::uint64_t count(unsigned keycode) const;
  // A watch found the key up. When no press came after the one it counted in
  // seen, the key is up for good and this is true; otherwise seen takes the
  // new count.
  bool end_unless_pressed_since(unsigned keycode, std::uint64_t& seen);

 private:
  static constexpr std::size_t keycodes = 256;
  mutable std::mutex mutex_;
  std::array<bool, keycodes> down_{};
  std::array<std::uint64_t, keycodes> count_{};
};

}  // namespace trellis::detail
