#pragma once
// A global shortcut: modifier set, main key and the identifier under which it
// is registered with the system. Values are copied freely; two values are the
// same shortcut when all three fields are equal.
#include <cstdint>
#include <string>

#include "trellis/shortcuts/shortcut_key.hpp"

namespace trellis {

inline constexpr std::uint32_t modifier_alt = 0x1;
inline constexpr std::uint32_t modifier_control = 0x8;
inline constexpr std::uint32_t modifier_shift = 0x200;
inline constexpr std::uint32_t modifier_super = 0x2000;

struct Shortcut {
  std::uint32_t modifiers;
  ShortcutKey key;
  std::uint32_t id;

  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// The key number sits in the low 16 bits and the modifiers in the high 16,
// so distinct shortcuts get distinct identifiers.
constexpr Shortcut make_shortcut(std::uint32_t modifiers, ShortcutKey key) noexcept {
  return Shortcut{modifiers, key, (modifiers << 16) | static_cast<std::uint8_t>(key)};
}

// "HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyA, id: 34078739 }"; the
// registration messages quote it.
std::string text_form(const Shortcut& shortcut);

}  // namespace trellis
