/*
 * Both texts first go through make_valid_utf8. Then, byte by byte, NUL becomes the U+FFFD
 * sequence, and for markup &, < and > become entities. The summary is never escaped.
 */
#include "trellis/notifications/notification_text.hpp"

#include "trellis/text/utf8.hpp"

namespace trellis {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

std::string text_of(std::string_view page_text, bool as_markup) {
  const std::string valid = make_valid_utf8(page_text);
  std::string out;
  out.reserve(valid.size());
  // Working byte by byte is enough here, because these ASCII bytes never occur inside a multibyte
  // UTF-8 sequence.
  for (const char c : valid) {
    if (c == '\0') {
      out += replacement;
    } else if (as_markup && c == '&') {
      out += "&amp;";
    } else if (as_markup && c == '<') {
      out += "&lt;";
    } else if (as_markup && c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string notification_summary(std::string_view title) { return text_of(title, false); }

std::string notification_body(std::string_view body, bool service_reads_markup) {
  return text_of(body, service_reads_markup);
}

}  // namespace trellis
