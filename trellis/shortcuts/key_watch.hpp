#pragma once
// Watches one press of a key until it is up.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "trellis/shortcuts/key_presses.hpp"

namespace trellis::detail {

inline constexpr std::chrono::milliseconds key_watch_interval{50};

// Whether the key is down now; none when the keyboard cannot be asked.
using KeyDownQuery = std::function<std::optional<bool>(unsigned keycode)>;

// Asks for the key's state at once and then every interval, for as long as
// it is down or was pressed again since the previous query; then the watch of
// press id is over. seen is the press count that includes the press being
// watched. A keyboard that cannot be asked ends the watch at once.
void watch_key_until_up(const KeyDownQuery& key_down, unsigned keycode, std::uint32_t id, KeyPresses& presses,
                        std::uint64_t seen, std::chrono::milliseconds interval = key_watch_interval);

}  // namespace trellis::detail
