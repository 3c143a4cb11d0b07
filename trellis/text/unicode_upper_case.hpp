#pragma once
// Unicode upper-casing in the root locale, one implementation per system.
// Key-sequence texts compare the result with ASCII names, so what must agree
// everywhere is the full mapping of every character whose upper case is
// ASCII: the letters a to z, and "ı" -> "I", "ſ" -> "S", "ß" -> "SS" and the
// Latin ligatures ("ﬁ" -> "FI", "ﬆ" -> "ST", ...). Bytes that are not UTF-8
// become U+FFFD, which no name contains.
#include <string>
#include <string_view>

namespace trellis {

std::string unicode_upper_case(std::string_view utf8);

}  // namespace trellis
