/*
 * Tests describe_json_value, which names a JSON value's kind and shows scalars the way a reason
 * for the page would: booleans and numbers in backticks, strings quoted with escapes. Numbers that
 * fit 64 bits, signed or unsigned, are integers. Other numbers are floats in their shortest
 * round-trip form, always with a point or an exponent. Bytes that are not UTF-8 become replacement
 * characters.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <initializer_list>
#include <string>
#include <system_error>
#include <string_view>

#include "src/lib/page_arguments.hpp"

namespace {

using melvo_lib::describe_json_value;

struct Case {
  std::string_view json;
  std::string found;
};

// Parses each JSON text and compares its description; SCOPED_TRACE names the input of a failing
// case.
void expect_descriptions(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(describe_json_value(nlohmann::json::parse(c.json)), c.found);
  }
}

TEST(DescribeJsonValue, NamesTheKind) {
  expect_descriptions({
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"[]", "sequence"},
      {"[1,\"a\"]", "sequence"},
      {"{}", "map"},
      {"{\"a\":1}", "map"},
  });
}

// 18446744073709551615 is the largest unsigned 64-bit value and -9223372036854775808 the smallest
// signed one. "-0" is still read as the integer 0.
TEST(DescribeJsonValue, IntegersAreNumbersWrittenWithoutFractionThatFit64Bits) {
  expect_descriptions({
      {"0", "integer `0`"},
      {"1", "integer `1`"},
      {"-1", "integer `-1`"},
      {"-0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      // One past either end no longer fits and is read as a double (2^64 and
      // -2^63), shown by its shortest digits, not its exact value.
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
      {"18446744073709552000", "floating point `18446744073709552000.0`"},
      {"1e19", "floating point `1e+19`"},
  });
}

// "1e2" reads as 100 and shows as "100.0". 1e300 keeps its exponent, and 1e-7 shows a two-digit
// exponent, "e-07".
TEST(DescribeJsonValue, FloatsUseTheShortestFormWithAPointOrExponent) {
  expect_descriptions({
      {"1.5", "floating point `1.5`"},
      {"100.0", "floating point `100.0`"},
      {"1e2", "floating point `100.0`"},
      {"1E2", "floating point `100.0`"},
      {"1.0", "floating point `1.0`"},
      {"-0.0", "floating point `-0.0`"},
      {"0.1", "floating point `0.1`"},
      {"0.30000000000000004", "floating point `0.30000000000000004`"},
      {"1e300", "floating point `1e+300`"},
      {"1e-7", "floating point `1e-07`"},
      {"-2.5e-3", "floating point `-0.0025`"},
      {"123456789012345680000", "floating point `123456789012345680000.0`"},
      {"1.25e21", "floating point `1.25e+21`"},
      {"12345.678", "floating point `12345.678`"},
      {"0.000123", "floating point `0.000123`"},
  });
}

TEST(DescribeJsonValue, FloatTextReadsBackAsTheSameDouble) {
  // The values reach the double's extremes: smallest normal, largest finite and smallest
  // subnormal. They also include 2^64 and -2^63 at the integer bounds, and 1e21 and 1e22, where
  // the exponent form can begin.
  for (const double value : {1.0 / 3.0, 2.2250738585072014e-308, 1.7976931348623157e308,
                             5e-324, 123456789.125, -9007199254740993.0, 0x1p64, -0x1p63, 1e21, 1e22}) {
    const std::string found = describe_json_value(nlohmann::json(value));
    ASSERT_EQ(found.rfind("floating point `", 0), 0u) << found;
    ASSERT_EQ(found.back(), '`');
    // 16 is the length of "floating point `" and 17 also counts the closing backtick, so text is
    // only the number.
    const std::string text = found.substr(16, found.size() - 17);
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;
    double read_back = 0;
    // from_chars must use the whole text and give back exactly the same double, so the shortest
    // form loses nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read_back);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    EXPECT_EQ(read_back, value) << text;
  }
}

TEST(DescribeJsonValue, QuotesStringsWithTheirEscapes) {
  expect_descriptions({
      {R"("")", R"(string "")"},
      {R"("true")", R"(string "true")"},
      {R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {R"("\t\r\n\u0000")", R"(string "\t\r\n\0")"},
      // Other controls: C0, DEL and C1, in lower-case hexadecimal.
      {R"("\b\f\u0001\u001B\u001f")", R"(string "\u{8}\u{c}\u{1}\u{1b}\u{1f}")"},
      {R"("\u007f\u0080\u009F")", R"(string "\u{7f}\u{80}\u{9f}")"},
      // Printable text is kept as it is, non-ASCII and the solidus included.
      {R"("/ ' ~ \u00a0 é Ş \ud83d\ude00 \u2028")", "string \"/ ' ~ \u00a0 é Ş \U0001F600 \u2028\""},
  });
}

TEST(DescribeJsonValue, ReplacesBytesThatAreNotUtf8) {
  // A parsed page value is always UTF-8; one built in code may not be, and a
  // reason must still be valid text for the page.
  struct ByteCase {
    std::string text;
    std::string found;
  };
  const ByteCase cases[] = {
      {"a\xFF" "b", "string \"a\xEF\xBF\xBD" "b\""},
      {"\xC3", "string \"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "string \"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "string \"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "string \"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC3\xA9\xC3", "string \"\xC3\xA9\xEF\xBF\xBD\""},
  };
  // Each byte of a sequence UTF-8 forbids is replaced on its own, so the two-byte case gives two
  // replacements and the four-byte case four. A truncated lead byte at the end gives one, and a
  // valid character before it is kept.
  for (const ByteCase& c : cases) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(describe_json_value(nlohmann::json(c.text)), c.found);
  }
}

}  // namespace
