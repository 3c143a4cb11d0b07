/*
 * Tests icon_for_side, which picks the smallest image whose side is at least the one wanted, falls
 * back to the largest, and never returns an image whose pixel data does not fit its size. Pictures
 * builds such images from a list of sides.
 */
#include "trellis/icon/icon_for_side.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using melvo_context::IconImage;

// Pictures of the given sides, each with pixels of its size; a side given
// as negative gets pixels of the wrong size.
struct Pictures {
  // Side s gets s*s*4 bytes, plus 4 more when it is negative. So -32 makes a 32 by 32 icon with
  // 4100 bytes instead of 4096.
  explicit Pictures(const std::vector<int>& sides) {
    for (int side : sides) {
      const auto s = static_cast<std::uint32_t>(side < 0 ? -side : side);
      data.emplace_back(std::size_t{s} * s * 4 + (side < 0 ? 4 : 0));
      icons.push_back(IconImage{{}, s, s});
    }
    for (std::size_t i = 0; i < icons.size(); ++i) icons[i].pixels = data[i];
  }
  std::vector<std::vector<std::uint8_t>> data;
  std::vector<IconImage> icons;
};

struct Case {
  std::vector<int> sides;
  std::uint32_t wanted;
  std::optional<std::uint32_t> chosen;
};

TEST(IconForSide, TheSmallestPictureThatCoversTheSideElseTheLargest) {
  const std::vector<int> program = {16, 24, 32, 48, 64, 128, 256};
  // Worked: {256, 16, 64} for 20 gives 64 whatever the order. {-32, 16} for 32 skips the broken 32
  // and falls back to 16. A lone zero-side image gives nothing, and a wanted side of 0 takes the
  // smallest, 16.
  const Case cases[] = {
      {program, 16, 16},    {program, 20, 24},      {program, 32, 32},  {program, 40, 48},
      {program, 256, 256},  {program, 300, 256},    {program, 0, 16},   {{256, 16, 64}, 20, 64},
      {{16}, 32, 16},       {{-32, 16}, 32, 16},    {{0}, 16, std::nullopt},
      {{}, 16, std::nullopt},
  };
  for (const auto& c : cases) {
    Pictures pictures(c.sides);
    const auto chosen = trellis::icon_for_side(pictures.icons, c.wanted);
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << testing::PrintToString(c.sides) << " for " << c.wanted;
    if (chosen) {
      EXPECT_EQ(chosen->width, *c.chosen) << testing::PrintToString(c.sides) << " for " << c.wanted;
    }
  }
}

}  // namespace
