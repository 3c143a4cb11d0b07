/*
 * Checks an RGBA picture's size and byte count, then moves each pixel's alpha byte from last to
 * first. Colour and alpha values stay unchanged.
 */
#include "trellis/icon/icon_pixmap.hpp"

namespace trellis {

namespace {

// Larger than any icon a tray shows, small enough that the size never
// overflows.
constexpr std::uint32_t largest_side = 4096;

}  // namespace

std::expected<IconPixmap, std::string> to_icon_pixmap(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height) {
  // The size text is built first so that every refusal names the picture's dimensions.
  const std::string size = std::to_string(width) + " by " + std::to_string(height);
  if (width == 0 || height == 0) return std::unexpected("an icon of " + size + " pixels has no picture");
  if (width > largest_side || height > largest_side) {
    return std::unexpected("an icon of " + size + " pixels is larger than " + std::to_string(largest_side) +
                           " pixels a side");
  }
  // Both sides are at most 4096, so this is at most 64 MiB, and neither the product nor the int32
  // casts below overflow.
  const std::size_t bytes = std::size_t{width} * height * 4;
  if (rgba.size() != bytes) {
    return std::unexpected("icon data of " + std::to_string(rgba.size()) + " bytes does not hold " + size +
                           " RGBA pixels (" + std::to_string(bytes) + " bytes)");
  }
  IconPixmap pixmap;
  pixmap.width = static_cast<std::int32_t>(width);
  pixmap.height = static_cast<std::int32_t>(height);
  pixmap.argb.resize(bytes);
  // Per pixel, source bytes R,G,B,A go to positions 1,2,3,0. For example, 10,20,30,255 becomes
  // 255,10,20,30.
  for (std::size_t at = 0; at < bytes; at += 4) {
    pixmap.argb[at] = rgba[at + 3];
    pixmap.argb[at + 1] = rgba[at];
    pixmap.argb[at + 2] = rgba[at + 1];
    pixmap.argb[at + 3] = rgba[at + 2];
  }
  return pixmap;
}

}  // namespace trellis
