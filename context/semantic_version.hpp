#pragma once
// A semantic version (major.minor.patch, optional pre-release and build parts).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace melvo_context {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);
std::string to_string(const SemanticVersion& version);

}  // namespace melvo_context
