#pragma once
// The default window icon: icons/32x32.png decoded when the program is built
// (rows top to bottom, 8-bit RGBA, straight alpha), kept as constant data.
#include <cstddef>
#include <cstdint>

namespace melvo_context {

inline constexpr std::uint32_t default_window_icon_side = 32;
inline constexpr std::size_t default_window_icon_bytes =
    std::size_t{default_window_icon_side} * default_window_icon_side * 4;

extern const std::uint8_t default_window_icon_pixels[default_window_icon_bytes];

}  // namespace melvo_context
