/*
 * Scans the icons once and skips any that is empty, not square, or whose pixel data is not width *
 * height * 4 bytes. It keeps two candidates: the smallest one that fits the side and the widest
 * one overall.
 */
#include "trellis/icon/icon_for_side.hpp"

namespace trellis {

std::optional<melvo_context::IconImage> icon_for_side(std::span<const melvo_context::IconImage> icons,
                                                      std::uint32_t side) {
  const melvo_context::IconImage* fitting = nullptr;
  const melvo_context::IconImage* largest = nullptr;
  for (const auto& icon : icons) {
    if (icon.width == 0 || icon.width != icon.height ||
        icon.pixels.size() != std::size_t{icon.width} * icon.height * 4) {
      continue;
    }
    if (largest == nullptr || icon.width > largest->width) largest = &icon;
    // With sizes 16, 32 and 64, side 24 picks 32; side 128 fits none, so the 64 kept in largest is
    // returned.
    if (icon.width >= side && (fitting == nullptr || icon.width < fitting->width)) fitting = &icon;
  }
  if (fitting != nullptr) return *fitting;
  if (largest != nullptr) return *largest;
  return std::nullopt;
}

}  // namespace trellis
