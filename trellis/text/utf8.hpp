#pragma once
// Reading UTF-8 one code point at a time, without trusting the input.
#include <cstddef>
#include <string>
#include <string_view>

namespace trellis {

// Length of the well-formed UTF-8 sequence at the start of `text` and its
// code point; 0 when the first byte does not start one (or text is empty).
std::size_t decode_utf8(std::string_view text, char32_t& code_point);

// The text with every byte that does not start a well-formed sequence
// replaced by U+FFFD.
std::string make_valid_utf8(std::string_view text);

}  // namespace trellis
