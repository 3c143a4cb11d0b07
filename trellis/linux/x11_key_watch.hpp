#pragma once
// Watches one press of a key until it is up, on an X connection of its own.
#include <chrono>
#include <cstdint>
#include <string>

#include "trellis/linux/x11_key_presses.hpp"

namespace trellis::detail {

inline constexpr std::chrono::milliseconds key_watch_interval{50};

// Asks for the key's state at once and then every interval, for as long as
// it is down or was pressed again since the previous query. seen is the
// press count that includes the press being watched. Returns when the key is
// up; at once when the display cannot be opened.
void watch_key_until_up(const std::string& display_name, unsigned keycode, X11KeyPresses& presses,
                        std::uint64_t seen, std::chrono::milliseconds interval = key_watch_interval);

}  // namespace trellis::detail
