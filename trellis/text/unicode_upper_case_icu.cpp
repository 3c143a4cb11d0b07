// Upper-casing with ICU, in the root locale ("ı" -> "I", "ß" -> "SS"), not
// the Turkish one that would keep "i" apart from "I".
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "trellis/text/unicode_upper_case.hpp"

namespace trellis {

std::string unicode_upper_case(std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  text.toUpper(icu::Locale::getRoot());
  std::string upper;
  text.toUTF8String(upper);
  return upper;
}

}  // namespace trellis
