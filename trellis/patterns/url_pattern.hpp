#pragma once
// URL patterns after the URL Pattern Standard, read from a constructor string
// and completed so that a missing or empty query or fragment, and a missing,
// empty or "/" path, match anything. A pattern the matcher cannot honour
// exactly fails to compile instead of matching loosely.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace trellis {

class UrlPattern {
 public:
  static std::expected<UrlPattern, std::string> compile(std::string_view text);
  // Tests a whole address; an address that does not parse matches nothing.
  [[nodiscard]] bool matches(std::string_view url) const;
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  friend bool operator==(const UrlPattern& a, const UrlPattern& b) { return a.text_ == b.text_; }

  // One component pattern: literal runs and "*" wildcards, in order.
  struct Component {
    std::vector<std::string> parts;  // literal pieces between wildcards
    bool leading_wildcard = false;
    bool trailing_wildcard = false;
  };

 private:
  UrlPattern() = default;
  std::string text_;
  Component protocol_, username_, password_, hostname_, port_, pathname_, search_, hash_;
};

}  // namespace trellis
