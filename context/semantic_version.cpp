/*
 * Parses semantic-version text strictly from left to right. take_number consumes each core number
 * from a shrinking view, and the caller checks the dots between them. The remainder is then split
 * at its first '+' into pre-release and build parts, which check_identifiers validates. Every
 * failure comes back as a message naming the part, and to_string rebuilds the text from the
 * fields.
 */
#include "context/semantic_version.hpp"

#include <charconv>
#include <limits>

namespace melvo_context {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Names a character for an error message without passing control bytes on.
std::string describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Printable ASCII is shown quoted and any other byte in hex, so a tab becomes "byte 0x09".
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  static constexpr char digits[] = "0123456789abcdef";
  return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xf];
}

// Reads one of the three numbers at the front of `rest` and consumes it.
std::expected<std::uint64_t, std::string> take_number(std::string_view& rest, std::string_view name) {
  std::size_t length = 0;
  while (length < rest.size() && is_digit(rest[length])) ++length;
  if (length == 0) {
    if (rest.empty()) return std::unexpected(std::string(name) + " version missing");
    return std::unexpected(std::string(name) + " version: expected a digit, found " + describe(rest[0]));
  }
  // A lone "0" passes but "01" fails, since the length check lets single digits through.
  if (length > 1 && rest[0] == '0') {
    return std::unexpected(std::string(name) + " version: leading zero");
  }
  std::uint64_t value = 0;
  // from_chars reports result_out_of_range above 18446744073709551615, so "18446744073709551616"
  // fails instead of wrapping.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + length, value);
  if (error != std::errc{} || end != rest.data() + length) {
    return std::unexpected(std::string(name) + " version: number larger than " +
                           std::to_string(std::numeric_limits<std::uint64_t>::max()));
  }
  // Consumed only on success, so after an error rest still starts at the number that failed.
  rest.remove_prefix(length);
  return value;
}

// Checks a dot-separated list of identifiers. Pre-release identifiers that
// are all digits must not have leading zeros; build identifiers may.
std::expected<void, std::string> check_identifiers(std::string_view text, std::string_view name,
                                                   bool numeric_leading_zero_allowed) {
  if (text.empty()) return std::unexpected(std::string(name) + ": empty");
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // With no dot left, npos takes the rest of the text; otherwise the piece ends just before the
    // dot.
    const std::string_view identifier =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches "a..b", a leading dot and a trailing dot, since each leaves an empty piece.
    if (identifier.empty()) return std::unexpected(std::string(name) + ": empty identifier");
    bool numeric = true;
    for (const char c : identifier) {
      if (!is_identifier_char(c)) {
        return std::unexpected(std::string(name) + ": invalid character " + describe(c));
      }
      numeric = numeric && is_digit(c);
    }
    // Only all-digit identifiers are checked, so pre-release "rc.01" fails while "0a" passes, and
    // build metadata "001" passes.
    if (numeric && !numeric_leading_zero_allowed && identifier.size() > 1 && identifier[0] == '0') {
      return std::unexpected(std::string(name) + ": numeric identifier with leading zero");
    }
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty version text"));
  std::string_view rest = text;
  SemanticVersion version;

  const auto major = take_number(rest, "major");
  if (!major) return std::unexpected(major.error());
  if (rest.empty() || rest[0] != '.') return std::unexpected(std::string("expected '.' after major version"));
  rest.remove_prefix(1);
  const auto minor = take_number(rest, "minor");
  if (!minor) return std::unexpected(minor.error());
  if (rest.empty() || rest[0] != '.') return std::unexpected(std::string("expected '.' after minor version"));
  rest.remove_prefix(1);
  const auto patch = take_number(rest, "patch");
  if (!patch) return std::unexpected(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  // What follows the core: "-" pre-release, then "+" build metadata.
  const std::size_t plus = rest.find('+');
  // substr with npos keeps the whole rest; for "1.2.3-rc.1+b.5" this is "-rc.1" and the build part
  // is "b.5".
  std::string_view before_build = rest.substr(0, plus);
  if (!before_build.empty()) {
    if (before_build[0] != '-') {
      return std::unexpected("unexpected " + describe(before_build[0]) + " after patch version");
    }
    before_build.remove_prefix(1);
    if (auto checked = check_identifiers(before_build, "pre-release", false); !checked) {
      return std::unexpected(checked.error());
    }
    version.pre_release = std::string(before_build);
  }
  // A second '+' stays in the build text and fails there as an invalid character, and "1.2.3+"
  // fails as empty.
  if (plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (auto checked = check_identifiers(build, "build metadata", true); !checked) {
      return std::unexpected(checked.error());
    }
    version.build = std::string(build);
  }
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                     std::to_string(version.patch);
  // A parsed version never holds an empty pre-release or build after a '-' or '+', so parsing and
  // then calling to_string gives back the same text.
  if (!version.pre_release.empty()) text += '-' + version.pre_release;
  if (!version.build.empty()) text += '+' + version.build;
  return text;
}

}  // namespace melvo_context
