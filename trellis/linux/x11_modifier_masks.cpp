/*
 * Finds which of the eight X modifier bits carry Alt, Control, Shift, Super and the lock keys on
 * this server. It maps shortcut modifiers onto those bits and lists the combinations of lock bits
 * a grab must also cover, since X matches a grab against the exact modifier state.
 */
#include "trellis/linux/x11_modifier_masks.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <initializer_list>

#include "trellis/shortcuts/shortcut.hpp"

namespace trellis::detail {

namespace {

// The first modifier bit whose keys include one with a keysym of wanted.
unsigned carried_by(Display* display, const XModifierKeymap& map, std::initializer_list<KeySym> wanted) {
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int slot = 0; slot < map.max_keypermod; ++slot) {
      // modifiermap holds max_keypermod keycodes per modifier; a zero slot is unused.
      const KeyCode keycode = map.modifiermap[modifier * map.max_keypermod + slot];
      if (keycode == 0) continue;
      // Both levels: some layouts put Meta or Super on the shifted one.
      for (int level = 0; level < 2; ++level) {
        const KeySym keysym = XkbKeycodeToKeysym(display, keycode, 0, level);
        // The modifier index becomes its mask: index 3 gives 1u << 3 = 8, which is Mod1Mask.
        if (std::find(wanted.begin(), wanted.end(), keysym) != wanted.end()) return 1u << modifier;
      }
    }
  }
  return 0;
}

}  // namespace

X11ModifierMasks read_modifier_masks(Display* display) {
  // Conventional bits stand in when the mapping cannot be read or no key carries the keysym.
  X11ModifierMasks masks;
  masks.alt = Mod1Mask;
  masks.control = ControlMask;
  masks.shift = ShiftMask;
  masks.super = Mod4Mask;
  masks.caps_lock = LockMask;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return masks;
  if (unsigned bit = carried_by(display, *map, {XK_Alt_L, XK_Alt_R})) masks.alt = bit;
  if (unsigned bit = carried_by(display, *map, {XK_Control_L, XK_Control_R})) masks.control = bit;
  if (unsigned bit = carried_by(display, *map, {XK_Shift_L, XK_Shift_R})) masks.shift = bit;
  if (unsigned bit = carried_by(display, *map, {XK_Super_L, XK_Super_R})) masks.super = bit;
  if (unsigned bit = carried_by(display, *map, {XK_Caps_Lock})) masks.caps_lock = bit;
  // Num Lock and Scroll Lock have no default: 0 means no modifier carries them, and
  // lock_combinations leaves them out.
  masks.num_lock = carried_by(display, *map, {XK_Num_Lock});
  masks.scroll_lock = carried_by(display, *map, {XK_Scroll_Lock});
  XFreeModifiermap(map);
  return masks;
}

unsigned x_modifiers(std::uint32_t shortcut_modifiers, const X11ModifierMasks& masks) {
  unsigned bits = 0;
  if ((shortcut_modifiers & modifier_alt) != 0) bits |= masks.alt;
  if ((shortcut_modifiers & modifier_control) != 0) bits |= masks.control;
  if ((shortcut_modifiers & modifier_shift) != 0) bits |= masks.shift;
  if ((shortcut_modifiers & modifier_super) != 0) bits |= masks.super;
  return bits;
}

std::vector<unsigned> lock_combinations(const X11ModifierMasks& masks, unsigned wanted) {
  std::vector<unsigned> locks;
  for (unsigned bit : {masks.caps_lock, masks.num_lock, masks.scroll_lock}) {
    // Skips lock bits already among the wanted modifiers, and counts once a bit that two locks
    // share.
    if (bit != 0 && (bit & wanted) == 0 && std::find(locks.begin(), locks.end(), bit) == locks.end()) {
      locks.push_back(bit);
    }
  }
  std::vector<unsigned> combinations;
  // Each subset of the n distinct lock bits, 2^n in all. With Caps Lock on LockMask and Num Lock
  // on Mod2Mask, subsets 0 to 3 give 0, LockMask, Mod2Mask and LockMask|Mod2Mask. Subset 0 is
  // always there, so the plain combination is grabbed too.
  for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
    unsigned bits = 0;
    for (std::size_t i = 0; i < locks.size(); ++i) {
      if ((subset & (1u << i)) != 0) bits |= locks[i];
    }
    combinations.push_back(bits);
  }
  return combinations;
}

}  // namespace trellis::detail
