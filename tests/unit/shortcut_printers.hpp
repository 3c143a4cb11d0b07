#pragma once
// Readable gtest output for shortcut values and parse failures.
#include <ostream>

#include "trellis/shortcuts/shortcut.hpp"
#include "trellis/shortcuts/shortcut_parse.hpp"

namespace trellis {

inline void PrintTo(const Shortcut& shortcut, std::ostream* out) { *out << text_form(shortcut); }

inline void PrintTo(const ShortcutParseError& error, std::ostream* out) { *out << message(error); }

}  // namespace trellis
