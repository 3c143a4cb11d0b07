#pragma once
// The program icon in every size of icons/hicolor, smallest first, decoded
// when the program is built (rows top to bottom, 8-bit RGBA, straight
// alpha), kept as constant data.
#include <span>

#include "context/icon_image.hpp"

namespace melvo_context {

extern const std::span<const IconImage> program_icon_images;

}  // namespace melvo_context
