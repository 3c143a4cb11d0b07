/*
 * Tests parse_semantic_version and to_string against the Semantic Versioning grammar. Valid texts
 * must parse into major, minor and patch numbers plus pre-release and build strings, and then
 * format back to exactly the same text. Invalid texts must fail with a non-empty error. A final
 * table pins the exact error text for one representative failure of each kind.
 */
#include "context/semantic_version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using melvo_context::parse_semantic_version;
using melvo_context::SemanticVersion;

struct ValidCase {
  std::string_view text;
  // Fields in order are major, minor, patch, pre-release and build metadata; an empty string means
  // the part is absent.
  SemanticVersion expected;
};

TEST(SemanticVersion, ParsesValidTextsAndFormatsThemBack) {
  const ValidCase cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha", {1, 2, 3, "alpha", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.2.3-0.3.7", {1, 2, 3, "0.3.7", ""}},
      {"1.2.3-x.7.z.92", {1, 2, 3, "x.7.z.92", ""}},
      // Alphanumeric identifiers may start with zero; only numeric ones may not.
      {"1.2.3-0a.00-b", {1, 2, 3, "0a.00-b", ""}},
      {"1.2.3--", {1, 2, 3, "-", ""}},
      {"1.2.3-a-b--c", {1, 2, 3, "a-b--c", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      // Build identifiers may have leading zeros, even numeric ones.
      {"1.0.0+001.0000", {1, 0, 0, "", "001.0000"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0-rc.1+build-1", {1, 0, 0, "rc.1", "build-1"}},
      // A hyphen after "+" belongs to the build metadata, not a pre-release.
      {"1.0.0+a-b", {1, 0, 0, "", "a-b"}},
      {"18446744073709551615.18446744073709551615.18446744073709551615",
       {18446744073709551615u, 18446744073709551615u, 18446744073709551615u, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto parsed = parse_semantic_version(c.text);
    // gtest evaluates the streamed message only when the assertion fails, so error() is read only
    // when there is no value.
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
    // Every valid case is written canonically, so the round trip being exact also shows that
    // to_string adds and drops nothing.
    EXPECT_EQ(melvo_context::to_string(*parsed), c.text);
  }
}

TEST(SemanticVersion, RejectsInvalidTexts) {
  // The rejected cases cover the following: missing or extra core parts, a leading "v",
  // surrounding white space, leading zeros in core numbers and in numeric pre-release identifiers,
  // empty parts or identifiers, characters outside letters, digits and hyphen, and numbers past 64
  // bits. They also include non-ASCII bytes and embedded NUL bytes, which are kept by giving
  // string_view an explicit length.
  const std::string_view cases[] = {
      "",
      "1",
      "1.2",
      "1.2.",
      "1..3",
      ".1.2",
      "1.2.3.4",
      "v1.2.3",
      " 1.2.3",
      "1.2.3 ",
      "1.2.3\n",
      "01.2.3",
      "1.02.3",
      "1.2.03",
      "-1.2.3",
      "1.-2.3",
      "+1.2.3",
      "1.2.3-",
      "1.2.3+",
      "1.2.3-+build",
      "1.2.3-alpha.",
      "1.2.3-.alpha",
      "1.2.3-alpha..1",
      "1.2.3-01",
      "1.2.3-alpha.00",
      "1.2.3-alpha_beta",
      "1.2.3-alpha+",
      "1.2.3+build.",
      "1.2.3+build..1",
      "1.2.3+a+b",
      "1.2.3+build!",
      "1.2.3a",
      "1.2.3_",
      "18446744073709551616.0.0",
      "0.99999999999999999999.0",
      "1.2.3-\xc3\xa7",
      std::string_view("1.2.3\0", 6),
      std::string_view("1.2\0.3", 6),
  };
  for (const auto text : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    const auto parsed = parse_semantic_version(text);
    // The dereference sits in the failure message, so it runs only when a value was wrongly
    // produced.
    ASSERT_FALSE(parsed.has_value()) << melvo_context::to_string(*parsed);
    EXPECT_FALSE(parsed.error().empty());
  }
}

TEST(SemanticVersion, ErrorsSayWhatIsWrong) {
  // Each message names the part that failed. A printable offending character appears quoted, while
  // control and non-ASCII bytes appear as two hex digits.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "empty version text"},
      {"1.2", "expected '.' after minor version"},
      {"1.2.", "patch version missing"},
      {"x.2.3", "major version: expected a digit, found 'x'"},
      {"1.02.3", "minor version: leading zero"},
      {"0.0.18446744073709551616", "patch version: number larger than 18446744073709551615"},
      {"1.2.3 ", "unexpected ' ' after patch version"},
      {"1.2.3\x01", "unexpected byte 0x01 after patch version"},
      {"1.2.3-", "pre-release: empty"},
      {"1.2.3-a..b", "pre-release: empty identifier"},
      {"1.2.3-rc.01", "pre-release: numeric identifier with leading zero"},
      {"1.2.3-r\xffx", "pre-release: invalid character byte 0xff"},
      {"1.2.3+", "build metadata: empty"},
      {"1.2.3+a+b", "build metadata: invalid character '+'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    const auto parsed = parse_semantic_version(text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), message);
  }
}

}  // namespace
