#pragma once
// Picks one of the program icon's sizes for a system that asks for a single
// picture of a given side: scaling a larger picture down loses less than
// scaling a smaller one up.
#include <cstdint>
#include <optional>
#include <span>

#include "context/icon_image.hpp"

namespace trellis {

// The smallest square picture at least side pixels wide, else the largest
// one; nothing when there is no picture of a usable size.
std::optional<melvo_context::IconImage> icon_for_side(std::span<const melvo_context::IconImage> icons,
                                                      std::uint32_t side);

}  // namespace trellis
