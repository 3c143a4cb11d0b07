#pragma once
// Key-sequence texts ("Shift + Alt + K"): modifier names, then exactly one key
// name, joined by "+" and compared after Unicode upper-casing. The parse is a
// pure function of the text.
#include <expected>
#include <string>
#include <string_view>

#include "trellis/shortcuts/shortcut.hpp"

namespace trellis {

struct ShortcutParseError {
  enum class Kind { UnrecognisedKey, EmptyPiece, BadFormat } kind;
  // UnrecognisedKey: the piece that names nothing, letter case unchanged.
  // EmptyPiece, BadFormat: the whole text.
  std::string text;

  friend bool operator==(const ShortcutParseError&, const ShortcutParseError&) = default;
};

// The English message the page is shown; the carried text goes in unescaped.
std::string message(const ShortcutParseError& error);

// Bytes that are not UTF-8 are kept as they are in a carried text and never
// match a name.
std::expected<Shortcut, ShortcutParseError> parse_shortcut(std::string_view utf8_text);

}  // namespace trellis
