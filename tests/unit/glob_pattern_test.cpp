/*
 * Tests GlobPattern: compile turns pattern text into a matcher or an error that quotes the text,
 * matches tests a whole label, and text returns the pattern as written. The table goes through
 * literal matching, then "*" and "?", counting a UTF-8 character as one. It also covers bracket
 * classes with ranges, negation by "!" or "^" and "]" or "-" as members, backslash escapes, and
 * bytes that are not UTF-8 standing for themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trellis/patterns/glob_pattern.hpp"

namespace {

using trellis::GlobPattern;

// One row: the pattern, the label, and whether the whole label must match.
struct GlobCase {
  std::string pattern;
  std::string label;
  bool matches;
};

TEST(GlobPattern, MatchesWholeLabelsCaseSensitively) {
  // Worked: on "aab", "a*ab" lets "a" take the first byte and "*" take nothing so "ab" ends it.
  // "*a*a*" needs two a's, so the single "a" fails.
  const std::vector<GlobCase> cases = {
      // A pattern without wildcards is the label itself, nothing more.
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "MAIN", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "mai", false},
      {"main", "", false},
      {"main", "main ", false},
      {"", "", true},
      {"", "main", false},
      // "*": any run, the empty one and "/" included.
      {"*", "", true},
      {"*", "any/thing", true},
      {"m*n", "main", true},
      {"m*n", "mn", true},
      {"m*n", "mainx", false},
      {"*ab", "aab", true},
      {"a*ab", "aab", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXcYb", false},
      {"*a*a*", "aa", true},
      {"*a*a*", "a", false},
      {"a**b", "ab", true},
      // "?": exactly one character, a multi-byte one included.
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"m?in", "maain", false},
      {"?", "\xC3\xA9", true},
      {"??", "\xC3\xA9", false},
      // Classes: members, ranges, negation, "]" and "-" as members.
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[!abc]", "b", false},
      {"[!abc]", "d", true},
      {"[^abc]", "d", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[\xC3\xA9]", "\xC3\xA9", true},
      {"[abc]", "", false},
      // A backslash takes the next character literally.
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\?", "?", true},
      {"\\[a]", "[a]", true},
      // Bytes that are not UTF-8 stand for themselves.
      {"\xFF", "\xFF", true},
      {"\xFF", "\xFE", false},
      {"?", "\xFF", true},
      {"main", "ma\xFFin", false},
  };
  // ASSERT stops the loop at the first pattern that does not compile, since testing its match
  // would mean nothing.
  for (const GlobCase& c : cases) {
    const auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.label), c.matches) << "pattern \"" << c.pattern << "\", label \"" << c.label << "\"";
  }
}

TEST(GlobPattern, KeepsItsText) {
  const auto pattern = GlobPattern::compile("ma[i]n*");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(pattern->text(), "ma[i]n*");
}

TEST(GlobPattern, RefusesMalformedPatternsWithTheirText) {
  // Each text is malformed: classes left open, "[]" where the first "]" is a member so nothing
  // closes it, a trailing backslash, and the reversed range "[z-a]".
  for (const std::string text : {"[abc", "[", "[]", "[!", "ab\\", "[a\\", "[z-a]"}) {
    const auto pattern = GlobPattern::compile(text);
    ASSERT_FALSE(pattern.has_value()) << text;
    EXPECT_NE(pattern.error().find("\"" + text + "\""), std::string::npos) << pattern.error();
  }
}

}  // namespace
