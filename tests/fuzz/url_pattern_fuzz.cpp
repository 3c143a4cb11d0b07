// Compiling any pattern text and matching any address never crashes, and
// both are pure functions of their texts. Input: the pattern, a line break,
// the address (without a line break, the same text serves as both).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "trellis/patterns/page_address.hpp"
#include "trellis/patterns/url_pattern.hpp"

namespace {

// What the address parser hands out is percent-encoded where it must be.
bool is_encoded(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '#') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view pattern_text = input.substr(0, newline);
  const std::string_view url = newline == std::string_view::npos ? input : input.substr(newline + 1);

  const auto first = trellis::UrlPattern::compile(pattern_text);
  const auto second = trellis::UrlPattern::compile(pattern_text);
  if (first.has_value() != second.has_value()) std::abort();
  if (first) {
    if (first->text() != pattern_text) std::abort();
    if (first->matches(url) != second->matches(url)) std::abort();
  } else if (first.error() != second.error() || first.error().empty()) {
    std::abort();
  }

  const auto address = trellis::parse_page_address(url);
  if (address != trellis::parse_page_address(url)) std::abort();
  if (address) {
    if (!is_encoded(address->pathname) || !is_encoded(address->search) || !is_encoded(address->hash)) std::abort();
    for (const char c : address->protocol + address->hostname) {
      if (c >= 'A' && c <= 'Z') std::abort();
    }
  }
  return 0;
}
