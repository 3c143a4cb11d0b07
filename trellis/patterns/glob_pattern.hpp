#pragma once
// Shell-style wildcard patterns ("*", "?", bracketed classes) matched against
// a whole label, case-sensitively. A compiled pattern keeps its text.
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trellis {

class GlobPattern {
 public:
  static std::expected<GlobPattern, std::string> compile(std::string_view text);
  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  friend bool operator==(const GlobPattern& a, const GlobPattern& b) { return a.text_ == b.text_; }

  // One compiled element; classes hold inclusive code-point ranges.
  struct Element {
    enum class Kind { literal, any_one, any_run, char_class };
    Kind kind = Kind::literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
  };

 private:
  GlobPattern(std::string text, std::vector<Element> elements)
      : text_(std::move(text)), elements_(std::move(elements)) {}
  std::string text_;
  std::vector<Element> elements_;
};

}  // namespace trellis
