#pragma once
// Shell-style wildcard patterns ("*", "?", bracketed classes) matched against
// a whole label, case-sensitively. A compiled pattern keeps its text.
#include <expected>
#include <string>
#include <string_view>

namespace trellis {

class GlobPattern {
 public:
  static std::expected<GlobPattern, std::string> compile(std::string_view text);
  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  friend bool operator==(const GlobPattern& a, const GlobPattern& b) { return a.text_ == b.text_; }

 private:
  explicit GlobPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace trellis
