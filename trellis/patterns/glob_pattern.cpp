/*
 * Compiles shell-style label patterns into a list of elements and matches whole labels against
 * them, one code point at a time. The pattern and the label are both decoded by code_points, so a
 * byte that fails to decode becomes a value above the Unicode range on either side and can only
 * match the same byte. compile turns stars, question marks, escapes and bracketed classes into
 * elements, collapsing runs of stars, and returns the first syntax fault as text. matches walks
 * the elements greedily and backtracks only to the latest star.
 */
#include "trellis/patterns/glob_pattern.hpp"

#include <cstddef>
#include <cstdint>

#include "trellis/text/utf8.hpp"

namespace trellis {

namespace {

// A byte that does not start a valid UTF-8 sequence stands for itself, above
// the Unicode range, so that it only ever matches the same byte.
constexpr char32_t stray_byte_base = 0x110000;

// Every byte is consumed: a decoded sequence advances by its length, and a byte b that fails to
// decode becomes stray_byte_base + b and advances by one.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t value = 0;
    const std::size_t length = trellis::decode_utf8(text.substr(i), value);
    const bool valid = length != 0;
    if (valid) {
      out.push_back(value);
      i += length;
    } else {
      out.push_back(stray_byte_base + static_cast<std::uint8_t>(text[i]));
      ++i;
    }
  }
  return out;
}

using Element = GlobPattern::Element;

// any_one and any_run accept any single character here; the star's ability to span several
// characters lives in matches.
bool element_matches(const Element& element, char32_t c) {
  switch (element.kind) {
    case Element::Kind::literal:
      return element.literal == c;
    case Element::Kind::any_one:
    case Element::Kind::any_run:
      return true;
    case Element::Kind::char_class: {
      bool inside = false;
      for (const auto& [low, high] : element.ranges) {
        if (c >= low && c <= high) {
          inside = true;
          break;
        }
      }
      // A negated class flips the result: [!a-c] against b finds it inside, and true != true gives
      // false.
      return inside != element.negated;
    }
  }
  return false;
}

Element make_element(Element::Kind kind, char32_t literal = 0) {
  Element element;
  element.kind = kind;
  element.literal = literal;
  return element;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::expected<GlobPattern, std::string> GlobPattern::compile(std::string_view text) {
  const std::vector<char32_t> chars = code_points(text);
  std::vector<Element> elements;
  const auto fail = [&](std::string_view reason) {
    return std::unexpected("invalid label pattern " + quoted(text) + ": " + std::string(reason));
  };

  std::size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (c == U'*') {
      // A run of stars means the same as one.
      if (elements.empty() || elements.back().kind != Element::Kind::any_run) {
        elements.push_back(make_element(Element::Kind::any_run));
      }
      ++i;
    } else if (c == U'?') {
      elements.push_back(make_element(Element::Kind::any_one));
      ++i;
    } else if (c == U'\\') {
      if (i + 1 >= chars.size()) return fail("it ends in an unfinished escape");
      elements.push_back(make_element(Element::Kind::literal, chars[i + 1]));
      i += 2;
    } else if (c == U'[') {
      Element cls = make_element(Element::Kind::char_class);
      std::size_t j = i + 1;
      // Both ! and ^ right after the [ negate the class.
      if (j < chars.size() && (chars[j] == U'!' || chars[j] == U'^')) {
        cls.negated = true;
        ++j;
      }
      bool closed = false;
      bool first = true;
      while (j < chars.size()) {
        char32_t low = chars[j];
        // A "]" right after the opening (and its negation) is a member.
        if (low == U']' && !first) {
          closed = true;
          ++j;
          break;
        }
        first = false;
        // A backslash makes the next character the range start, even a ] or -. An escape at the
        // very end breaks out, and the class is then reported as unclosed.
        if (low == U'\\') {
          if (j + 1 >= chars.size()) break;
          low = chars[j + 1];
          ++j;
        }
        ++j;
        char32_t high = low;
        // A - forms a range only when a character other than ] follows it. So [a-] holds a and -,
        // and on the next pass the - is read as a member of its own.
        if (j + 1 < chars.size() && chars[j] == U'-' && chars[j + 1] != U']') {
          high = chars[j + 1];
          j += 2;
          // An escaped range end takes the character after the backslash. An escape with nothing
          // after it leaves the class unclosed.
          if (high == U'\\') {
            if (j >= chars.size()) break;
            high = chars[j];
            ++j;
          }
          // [z-a] is refused rather than read as an empty range.
          if (high < low) return fail("a character range runs backwards");
        }
        cls.ranges.emplace_back(low, high);
      }
      if (!closed) return fail("a character class is not closed with \"]\"");
      elements.push_back(std::move(cls));
      i = j;
    } else {
      elements.push_back(make_element(Element::Kind::literal, c));
      ++i;
    }
  }
  return GlobPattern(std::string(text), std::move(elements));
}

bool GlobPattern::matches(std::string_view label) const {
  const std::vector<char32_t> chars = code_points(label);
  // Greedy walk that falls back to the latest star: each other element takes
  // exactly one character, so only the latest star ever needs to grow.
  std::size_t p = 0;
  std::size_t s = 0;
  // star equals elements_.size() for as long as no star has been passed.
  std::size_t star = elements_.size();
  std::size_t star_s = 0;
  while (s < chars.size()) {
    if (p < elements_.size() && elements_[p].kind == Element::Kind::any_run) {
      star = p++;
      star_s = s;
    } else if (p < elements_.size() && element_matches(elements_[p], chars[s])) {
      ++p;
      ++s;
    } else if (star != elements_.size()) {
      p = star + 1;
      s = ++star_s;
    } else {
      return false;
    }
  }
  while (p < elements_.size() && elements_[p].kind == Element::Kind::any_run) ++p;
  return p == elements_.size();
}

}  // namespace trellis
