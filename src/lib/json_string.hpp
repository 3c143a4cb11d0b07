#pragma once
// A text written as a JSON string for the page: compact, non-ASCII unchanged.
#include <string>
#include <string_view>

namespace melvo_lib {

// Quotation mark and backslash get a backslash; controls below 0x20 become
// \b \t \n \f \r or \u00xx; everything else, the solidus included, is kept.
// Bytes that are not valid UTF-8 become U+FFFD, so writing never fails.
std::string json_string(std::string_view text);

}  // namespace melvo_lib
