#pragma once
// A picture in the form tray hosts read over D-Bus: 32-bit ARGB pixels, each
// in network byte order (alpha, red, green, blue), rows top to bottom.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace trellis {

struct IconPixmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> argb;
};

// From 8-bit RGBA with straight alpha, which stays straight. Fails when the
// size is empty or too large, or the data does not hold width * height pixels.
std::expected<IconPixmap, std::string> to_icon_pixmap(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height);

}  // namespace trellis
