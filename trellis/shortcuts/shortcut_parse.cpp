#include "trellis/shortcuts/shortcut_parse.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "trellis/shortcuts/shortcut_issue_report_address.hpp"
#include "trellis/text/unicode_upper_case.hpp"

namespace trellis {

namespace {

struct ModifierName {
  std::string_view name;
  std::uint32_t bit;
};

// The command-or-control family stands for Control: this is not a Mac.
constexpr std::array<ModifierName, 12> modifier_names{{
    {"ALT", modifier_alt},
    {"OPTION", modifier_alt},
    {"CTRL", modifier_control},
    {"CONTROL", modifier_control},
    {"CMDORCTRL", modifier_control},
    {"CMDORCONTROL", modifier_control},
    {"COMMANDORCTRL", modifier_control},
    {"COMMANDORCONTROL", modifier_control},
    {"SHIFT", modifier_shift},
    {"SUPER", modifier_super},
    {"CMD", modifier_super},
    {"COMMAND", modifier_super},
}};

constexpr std::size_t longest_name = std::max(longest_shortcut_key_name, [] {
  std::size_t longest = 0;
  for (const ModifierName& modifier : modifier_names) longest = std::max(longest, modifier.name.size());
  return longest;
}());

// Every character upper-cases to at least one character, and a character
// (or a byte that is not UTF-8) takes at most 4 bytes: a longer piece can
// never become a name, so it is not worth upper-casing.
constexpr std::size_t longest_candidate = 4 * longest_name;

// The UTF-8 forms of the characters with the Unicode White_Space property.
// Each starts with an ASCII or a lead byte, so a match at either end of a
// piece is that character and never part of a neighbouring one.
constexpr std::array<std::string_view, 25> white_space{{
    "\t", "\n", "\v", "\f", "\r", " ",
    "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
    "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
}};

std::string_view trim(std::string_view piece) {
  bool trimmed = true;
  while (trimmed && !piece.empty()) {
    trimmed = false;
    for (std::string_view space : white_space) {
      if (piece.starts_with(space)) {
        piece.remove_prefix(space.size());
        trimmed = true;
      }
      if (piece.ends_with(space)) {
        piece.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return piece;
}

// Full Unicode upper-casing: "ı" names I, and "ß" becomes SS.
std::optional<std::string> upper_case(std::string_view piece) {
  if (piece.size() > longest_candidate) return std::nullopt;
  return unicode_upper_case(piece);
}

std::optional<std::uint32_t> find_modifier(std::string_view upper) {
  for (const ModifierName& modifier : modifier_names) {
    if (modifier.name == upper) return modifier.bit;
  }
  return std::nullopt;
}

std::optional<ShortcutKey> find_key(const std::optional<std::string>& upper) {
  if (!upper) return std::nullopt;
  return find_shortcut_key(*upper);
}

ShortcutParseError failure(ShortcutParseError::Kind kind, std::string_view text) {
  return ShortcutParseError{kind, std::string(text)};
}

}  // namespace

std::string message(const ShortcutParseError& error) {
  std::string out;
  switch (error.kind) {
    case ShortcutParseError::Kind::UnrecognisedKey:
      out = "Couldn't recognize \"";
      out += error.text;
      out += "\" as a valid key for hotkey, if you feel like it should be, please report this to ";
      out += shortcut_issue_report_address;
      return out;
    case ShortcutParseError::Kind::EmptyPiece:
      out = "Found empty token while parsing hotkey: ";
      out += error.text;
      return out;
    case ShortcutParseError::Kind::BadFormat:
      out = "Invalid hotkey format: \"";
      out += error.text;
      out += "\", an hotkey should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"";
      return out;
  }
  return out;
}

std::expected<Shortcut, ShortcutParseError> parse_shortcut(std::string_view utf8_text) {
  using Kind = ShortcutParseError::Kind;

  // A single piece is a key name taken exactly as written: " A" is no key.
  if (utf8_text.find('+') == std::string_view::npos) {
    const std::optional<ShortcutKey> key = find_key(upper_case(utf8_text));
    if (!key) return std::unexpected(failure(Kind::UnrecognisedKey, utf8_text));
    return make_shortcut(0, *key);
  }

  std::uint32_t modifiers = 0;
  std::optional<ShortcutKey> main_key;
  std::string_view rest = utf8_text;
  for (bool last = false; !last;) {
    // "+" is ASCII, so it never sits inside a multi-byte character.
    const std::size_t plus = rest.find('+');
    last = plus == std::string_view::npos;
    const std::string_view piece = trim(rest.substr(0, plus));
    if (!last) rest.remove_prefix(plus + 1);

    if (piece.empty()) return std::unexpected(failure(Kind::EmptyPiece, utf8_text));
    if (main_key) return std::unexpected(failure(Kind::BadFormat, utf8_text));
    const std::optional<std::string> upper = upper_case(piece);
    if (upper) {
      if (const std::optional<std::uint32_t> bit = find_modifier(*upper)) {
        modifiers |= *bit;
        continue;
      }
    }
    main_key = find_key(upper);
    if (!main_key) return std::unexpected(failure(Kind::UnrecognisedKey, piece));
  }
  if (!main_key) return std::unexpected(failure(Kind::BadFormat, utf8_text));
  return make_shortcut(modifiers, *main_key);
}

}  // namespace trellis
