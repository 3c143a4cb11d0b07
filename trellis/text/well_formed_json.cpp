#include "trellis/text/well_formed_json.hpp"

#include <cstddef>
#include <optional>

#include "trellis/text/utf8.hpp"

namespace trellis {

namespace {

constexpr std::string_view replacement_escape = "\\uFFFD";
constexpr std::string_view replacement_utf8 = "\xEF\xBF\xBD";

// The code unit of a \uXXXX escape at the start of `text`.
std::optional<char32_t> escaped_unit(std::string_view text) {
  if (text.size() < 6 || text[0] != '\\' || text[1] != 'u') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t i = 2; i < 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<char32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string_view well_formed_json_text(std::string_view text, std::string& storage) {
  std::size_t copied = 0;  // text before this is in storage already
  bool repaired = false;
  const auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    // storage is cleared only at the first repair, so whatever the caller left in it is dropped
    // then, and later repairs append.
    if (!repaired) storage.clear();
    repaired = true;
    storage.append(text.substr(copied, at - copied));
    storage.append(with);
    copied = at + length;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\\') {
      // Outside a string a backslash is refused anyway, so there is no need
      // to know where strings begin.
      const auto unit = escaped_unit(text.substr(at));
      if (!unit) {
        at += at + 1 < text.size() ? std::size_t{2} : std::size_t{1};  // the escaped character never ends a string
        continue;
      }
      if (is_high_surrogate(*unit)) {
        const auto next = escaped_unit(text.substr(at + 6));
        if (next && is_low_surrogate(*next)) {
          at += 12;
          continue;
        }
        replace(at, 6, replacement_escape);
      } else if (is_low_surrogate(*unit)) {
        replace(at, 6, replacement_escape);
      }
      at += 6;
    } else if (byte < 0x80) {
      ++at;
    } else {
      char32_t code_point = 0;
      const std::size_t length = decode_utf8(text.substr(at), code_point);
      if (length == 0) {
        replace(at, 1, replacement_utf8);
        ++at;
      } else {
        at += length;
      }
    }
  }
  if (!repaired) return text;
  // Completes the copy with the text after the last replacement.
  storage.append(text.substr(copied));
  return storage;
}

}  // namespace trellis
