/*
 * Builds the text form of a Shortcut: named modifiers in modifier_names order, any leftover bits
 * as hex, then the key's name or number and the decimal id.
 */
#include "trellis/shortcuts/shortcut.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace trellis {

namespace {

struct ModifierName {
  std::uint32_t bit;
  std::string_view name;
};

// The order in which text forms list the modifiers, whatever the text said.
constexpr std::array<ModifierName, 4> modifier_names{{
    {modifier_alt, "ALT"},
    {modifier_control, "CONTROL"},
    {modifier_shift, "SHIFT"},
    {modifier_super, "SUPER"},
}};

void append_number(std::string& out, std::uint32_t value, int base) {
  // Sixteen chars hold any uint32_t: ten decimal digits or eight hex digits.
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value, base);
  out.append(digits.data(), result.ptr);
}

void append_modifiers(std::string& out, std::uint32_t modifiers) {
  // No modifiers prints as 0x0, never as an empty list.
  if (modifiers == 0) {
    out += "0x0";
    return;
  }
  std::uint32_t rest = modifiers;
  bool first = true;
  auto separate = [&] {
    if (!first) out += " | ";
    first = false;
  };
  for (const ModifierName& modifier : modifier_names) {
    if ((modifiers & modifier.bit) == 0) continue;
    separate();
    out += modifier.name;
    // Clearing each named bit leaves only unnamed ones for hex, so 0x10008 prints as CONTROL |
    // 0x10000.
    rest &= ~modifier.bit;
  }
  // Bits the parse never sets can still reach here through make_shortcut.
  if (rest != 0) {
    separate();
    out += "0x";
    append_number(out, rest, 16);
  }
}

}  // namespace

std::string text_form(const Shortcut& shortcut) {
  std::string out = "HotKey { mods: Modifiers(";
  append_modifiers(out, shortcut.modifiers);
  out += "), key: ";
  const std::string_view name = key_name(shortcut.key);
  if (name.empty()) {
    // A number with no key name prints in decimal, e.g. 16.
    append_number(out, static_cast<std::uint8_t>(shortcut.key), 10);
  } else {
    out += name;
  }
  out += ", id: ";
  // For Control+Shift+KeyA the id is (0x208 << 16) | 19 = 34078739.
  append_number(out, shortcut.id, 10);
  out += " }";
  return out;
}

}  // namespace trellis
