#pragma once
// The message by which a second start of the program hands itself over to the
// running instance: a header of the tag and the data's length, each a 4-byte
// little-endian number, then the data: the working directory, "|", the
// arguments joined with "|", and one zero byte. The format has no escape, so
// a "|" inside a piece splits it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace trellis {

inline constexpr std::uint32_t hand_over_tag = 1542;
inline constexpr std::size_t hand_over_header_size = 8;
// The most data a running instance reads: far more than any command line.
inline constexpr std::uint32_t hand_over_max_data = 1024 * 1024;

struct HandOver {
  std::string working_directory;
  std::vector<std::string> args;
  friend bool operator==(const HandOver&, const HandOver&) = default;
};

// The data alone, as a copy-data message carries it. Data past the bound is
// cut, so that a running instance never refuses a message of ours.
std::string hand_over_data(std::string_view working_directory, const std::vector<std::string>& args);

// Header and data, as a stream carries them.
std::string encode_hand_over(std::string_view working_directory, const std::vector<std::string>& args);

// The data length that a header announces, or why the message is refused.
std::expected<std::uint32_t, std::string> read_hand_over_header(std::string_view header);

// The data's text: everything before its first zero byte. Refused without one.
std::expected<std::string_view, std::string> hand_over_text(std::string_view data);

// The first piece is the working directory, the others are the arguments.
HandOver split_hand_over_text(std::string_view text);

}  // namespace trellis
