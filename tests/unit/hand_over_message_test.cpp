/*
 * Tests the hand-over message. encode_hand_over joins a directory and the arguments with "|", ends
 * them with one zero byte, and puts an 8-byte header of a tag and the data length in front. A
 * reader calls read_hand_over_header on the first 8 bytes to get the length. hand_over_text then
 * takes the data up to its first zero byte, and split_hand_over_text splits that back at every
 * bar.
 */
#include <gtest/gtest.h>

#include <string>

#include "trellis/instance/hand_over_message.hpp"

namespace {

using namespace std::string_literals;

// Writes the tag and then the length, each as four bytes with the lowest byte first, the layout
// read_hand_over_header accepts.
std::string header(std::uint32_t tag, std::uint32_t length) {
  std::string bytes;
  for (std::uint32_t value : {tag, length}) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
  }
  return bytes;
}

TEST(HandOverMessage, IsTheTagTheLengthAndTheJoinedTextWithOneZeroByte) {
  const auto message = trellis::encode_hand_over("/home/ayse", {"/usr/bin/melvo", "--x", "bir dosya.txt"});
  // The "s" suffix keeps the final "\0" inside the string, so data.size() counts the zero byte as
  // the encoder does.
  const std::string data = "/home/ayse|/usr/bin/melvo|--x|bir dosya.txt\0"s;
  EXPECT_EQ(message, header(1542, static_cast<std::uint32_t>(data.size())) + data);

  auto length = trellis::read_hand_over_header(std::string_view(message).substr(0, 8));
  ASSERT_TRUE(length) << length.error();
  EXPECT_EQ(*length, data.size());
  auto text = trellis::hand_over_text(std::string_view(message).substr(8));
  ASSERT_TRUE(text);
  EXPECT_EQ(trellis::split_hand_over_text(*text),
            (trellis::HandOver{"/home/ayse", {"/usr/bin/melvo", "--x", "bir dosya.txt"}}));
}

// Bars are never escaped: a bar inside the directory or an argument splits there. Empty pieces are
// kept, and empty text gives an empty directory with no arguments.
TEST(HandOverMessage, TheTextSplitsAtEveryBarWithoutEscape) {
  struct Case {
    std::string text;
    trellis::HandOver expected;
  };
  const Case cases[] = {
      {"", {"", {}}},
      {"/a|b", {"/a", {"b"}}},
      {"/dir|with|bar|melvo", {"/dir", {"with", "bar", "melvo"}}},
      {"|melvo||", {"", {"melvo", "", ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(trellis::split_hand_over_text(c.text), c.expected) << c.text;
}

// An argument longer than hand_over_max_data is cut so the data is exactly the bound, still closed
// by a zero byte, and the header is accepted.
TEST(HandOverMessage, DataPastTheBoundIsCutSoThatTheMessageIsTaken) {
  const std::string long_argument(trellis::hand_over_max_data + 10, 'x');
  const auto message = trellis::encode_hand_over("/", {long_argument});
  auto length = trellis::read_hand_over_header(std::string_view(message).substr(0, 8));
  ASSERT_TRUE(length) << length.error();
  EXPECT_EQ(*length, trellis::hand_over_max_data);
  EXPECT_EQ(message.size(), 8 + trellis::hand_over_max_data);
  EXPECT_EQ(message.back(), '\0');
}

TEST(HandOverMessage, HeadersThatAreNotAHandOverAreRefused) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  // Only tag 1542 is taken. The length must be from 1 up to 1048576, the bound itself being
  // accepted below, and a header needs all 8 bytes.
  const Case cases[] = {
      {header(1543, 5), "tag 1543 is not a hand-over"},
      {header(0x06060000, 5), "tag 101056512 is not a hand-over"},
      {header(1542, 0), "a hand-over without data"},
      {header(1542, 1024 * 1024 + 1), "a hand-over of 1048577 bytes is larger than 1048576"},
      {header(1542, 0xffffffffu), "a hand-over of 4294967295 bytes is larger than 1048576"},
      {header(1542, 5).substr(0, 7), "a header has 8 bytes"},
  };
  for (const auto& c : cases) {
    auto length = trellis::read_hand_over_header(c.bytes);
    ASSERT_FALSE(length) << c.error;
    EXPECT_EQ(length.error(), c.error);
  }
  auto largest = trellis::read_hand_over_header(header(1542, 1024 * 1024));
  EXPECT_EQ(largest, 1024u * 1024u);
}

TEST(HandOverMessage, TheTextEndsAtTheFirstZeroByteAndNeedsOne) {
  // Anything after the first zero byte, here "|c", is dropped, and a lone zero byte gives empty
  // text.
  EXPECT_EQ(trellis::hand_over_text("/a|b\0|c\0"s), "/a|b");
  EXPECT_EQ(trellis::hand_over_text("\0"s), "");
  auto missing = trellis::hand_over_text("/a|b");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the data has no closing zero byte");
}

}  // namespace
