#pragma once
// The X keysym each shortcut key is grabbed by.
#include "trellis/shortcuts/shortcut_key.hpp"

namespace trellis {

// 0 only for a number that is no key.
unsigned long shortcut_keysym(ShortcutKey key) noexcept;

}  // namespace trellis
