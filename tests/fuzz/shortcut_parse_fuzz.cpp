// The parse never crashes and is a pure function of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "trellis/shortcuts/shortcut_parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = trellis::parse_shortcut(text);
  const auto second = trellis::parse_shortcut(text);
  if (first != second) std::abort();
  if (first) {
    if (first->id != ((first->modifiers << 16) | static_cast<std::uint8_t>(first->key))) std::abort();
    if (trellis::key_name(first->key).empty()) std::abort();
    constexpr std::uint32_t known = trellis::modifier_alt | trellis::modifier_control | trellis::modifier_shift |
                                    trellis::modifier_super;
    if ((first->modifiers & ~known) != 0) std::abort();
    if (trellis::text_form(*first) != trellis::text_form(*second)) std::abort();
  } else {
    if (trellis::message(first.error()) != trellis::message(second.error())) std::abort();
    // Only an unrecognised key carries a piece; the others carry the text.
    if (first.error().kind != trellis::ShortcutParseError::Kind::UnrecognisedKey && first.error().text != text) {
      std::abort();
    }
  }
  return 0;
}
