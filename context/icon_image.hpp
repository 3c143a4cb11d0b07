#pragma once
// A decoded picture: rows top to bottom, pixels left to right, 8-bit RGBA with
// straight alpha. Constant pictures are referred to in place.
#include <cstdint>
#include <span>

namespace melvo_context {

struct IconImage {
  std::span<const std::uint8_t> pixels;  // width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace melvo_context
