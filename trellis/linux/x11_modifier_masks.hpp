#pragma once
// The X modifier bits that the keys behind a shortcut's modifiers and the
// lock keys carry in the server's modifier mapping.
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace trellis::detail {

struct X11ModifierMasks {
  unsigned alt = 0;
  unsigned control = 0;
  unsigned shift = 0;
  unsigned super = 0;
  unsigned caps_lock = 0;
  unsigned num_lock = 0;     // 0: no key carries it
  unsigned scroll_lock = 0;  // 0: no key carries it
};

// Alt and Super fall back to Mod1 and Mod4 when no key carries them.
X11ModifierMasks read_modifier_masks(Display* display);

// The X modifiers of a shortcut's modifier set (Alt 0x1, Control 0x8, ...).
unsigned x_modifiers(std::uint32_t shortcut_modifiers, const X11ModifierMasks& masks);

// Every combination of the lock bits, 0 first, each once. A lock bit that is
// also one of wanted is left out: the grab needs it pressed anyway.
std::vector<unsigned> lock_combinations(const X11ModifierMasks& masks, unsigned wanted);

}  // namespace trellis::detail
