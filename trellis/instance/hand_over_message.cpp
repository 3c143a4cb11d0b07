/*
 * Builds and reads the hand-over message. hand_over_data joins the directory and the arguments
 * with bars and a closing zero byte, and encode_hand_over puts the header in front. A reader
 * checks the header with read_hand_over_header, reads that many bytes, takes the text before the
 * zero byte with hand_over_text, and splits it with split_hand_over_text.
 */
#include "trellis/instance/hand_over_message.hpp"

namespace trellis {

namespace {

void put_u32(std::string& out, std::uint32_t value) {
  // Writes the low byte first, so 0x01020304 goes out as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xffu));
}

std::uint32_t get_u32(std::string_view in) {
  std::uint32_t value = 0;
  // Reads exactly four bytes, so the caller must pass at least four. The cast to unsigned char
  // keeps bytes above 0x7f from sign-extending into the high bits.
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return value;
}

}  // namespace

std::string hand_over_data(std::string_view working_directory, const std::vector<std::string>& args) {
  std::string data(working_directory);
  for (const auto& arg : args) {
    data += '|';
    data += arg;
  }
  // Cutting to one less than the bound leaves room for the zero byte, so the data never exceeds
  // hand_over_max_data and read_hand_over_header accepts it. The cut may fall inside an argument.
  if (data.size() >= hand_over_max_data) data.resize(hand_over_max_data - 1);
  data.push_back('\0');
  return data;
}

std::string encode_hand_over(std::string_view working_directory, const std::vector<std::string>& args) {
  const std::string data = hand_over_data(working_directory, args);
  std::string message;
  message.reserve(hand_over_header_size + data.size());
  put_u32(message, hand_over_tag);
  put_u32(message, static_cast<std::uint32_t>(data.size()));
  // The announced length counts the closing zero byte.
  return message + data;
}

std::expected<std::uint32_t, std::string> read_hand_over_header(std::string_view header) {
  if (header.size() != hand_over_header_size) return std::unexpected(std::string("a header has 8 bytes"));
  const std::uint32_t tag = get_u32(header);
  if (tag != hand_over_tag) return std::unexpected("tag " + std::to_string(tag) + " is not a hand-over");
  const std::uint32_t length = get_u32(header.substr(4));
  // Data written by hand_over_data always holds at least its zero byte, so zero length cannot come
  // from a well-formed message.
  if (length == 0) return std::unexpected(std::string("a hand-over without data"));
  if (length > hand_over_max_data) {
    return std::unexpected("a hand-over of " + std::to_string(length) + " bytes is larger than " +
                           std::to_string(hand_over_max_data));
  }
  return length;
}

std::expected<std::string_view, std::string> hand_over_text(std::string_view data) {
  const auto end = data.find('\0');
  if (end == std::string_view::npos) return std::unexpected(std::string("the data has no closing zero byte"));
  return data.substr(0, end);
}

HandOver split_hand_over_text(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto bar = text.find('|', start);
    // Each bar ends a piece, so "a||b" gives "a", "" and "b", and an empty text gives one empty
    // piece. The vector is therefore never empty, and front() below always exists.
    pieces.emplace_back(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  HandOver hand_over;
  hand_over.working_directory = std::move(pieces.front());
  // A text without a bar, such as "/home", gives a working directory and no arguments.
  hand_over.args.assign(std::make_move_iterator(pieces.begin() + 1), std::make_move_iterator(pieces.end()));
  return hand_over;
}

}  // namespace trellis
