#pragma once
// The virtual-key code each shortcut key is registered with, and the hot-key
// modifier flags of a shortcut's modifier set.
#include <cstdint>
#include <optional>

#include "trellis/shortcuts/shortcut_key.hpp"

namespace trellis::detail {

// Nothing for the keys Windows has no virtual key of their own for: the
// keypad's "=" and the separate media play and media pause keys.
std::optional<unsigned> virtual_key(ShortcutKey key) noexcept;

// MOD_ALT, MOD_CONTROL, MOD_SHIFT and MOD_WIN, without MOD_NOREPEAT.
unsigned hot_key_modifiers(std::uint32_t modifiers) noexcept;

}  // namespace trellis::detail
