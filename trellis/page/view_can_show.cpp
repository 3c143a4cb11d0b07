/*
 * Decides whether a web view should navigate to an address by reading its scheme. The scheme must
 * be a letter followed by letters, digits, +, - or ., and is lower-cased. A fixed set of web and
 * data schemes passes, as do about:blank and about:srcdoc and any scheme the program registers in
 * runtime.hooks.uri_schemes, compared without regard to case.
 */
#include "trellis/page/view_can_show.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace trellis::detail {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_scheme_character(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

}  // namespace

bool view_can_show(const Runtime& runtime, std::string_view url) {
  const auto colon = url.find(':');
  // No colon, or a colon as the first character, means there is no scheme, so the address is
  // refused.
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_character(url[i], i == 0)) return false;
    scheme += lower(url[i]);
  }
  static constexpr std::array<std::string_view, 4> shown = {"http", "https", "data", "blob"};
  if (std::find(shown.begin(), shown.end(), scheme) != shown.end()) return true;
  if (scheme == "about") {
    // The about page name runs from the colon to the first ? or #. With neither, the length wraps
    // to a huge value and substr takes the rest, so about:blank#top still gives blank.
    const std::string_view page = url.substr(colon + 1, url.find_first_of("?#") - colon - 1);
    return equal_ignoring_case(page, "blank") || equal_ignoring_case(page, "srcdoc");
  }
  const auto& served = runtime.hooks.uri_schemes;
  return std::any_of(served.begin(), served.end(),
                     [&](const auto& entry) { return equal_ignoring_case(entry.first, scheme); });
}

}  // namespace trellis::detail
