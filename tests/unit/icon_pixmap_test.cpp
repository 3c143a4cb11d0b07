/*
 * Tests to_icon_pixmap, which turns RGBA bytes of a given width and height into a pixmap with each
 * pixel's bytes reordered to alpha, red, green, blue. It refuses zero sides, data of the wrong
 * length, and sides above a limit, each with its own message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "trellis/icon/icon_pixmap.hpp"

namespace {

TEST(IconPixmap, EachPixelBecomesAlphaRedGreenBlueWithItsAlphaKept) {
  // Two by two: opaque red, half-transparent green, clear blue, white.
  const std::vector<std::uint8_t> rgba = {0xff, 0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x80,
                                          0x00, 0x00, 0xff, 0x00, 0xff, 0xff, 0xff, 0xff};
  // Worked: the green pixel 00 ff 00 80 becomes 80 00 ff 00. Alpha moves to the front unchanged,
  // and the colours are not scaled by it.
  auto pixmap = trellis::to_icon_pixmap(rgba, 2, 2);
  ASSERT_TRUE(pixmap) << pixmap.error();
  EXPECT_EQ(pixmap->width, 2);
  EXPECT_EQ(pixmap->height, 2);
  EXPECT_EQ(pixmap->argb, (std::vector<std::uint8_t>{0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0xff, 0x00,
                                                      0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff}));
}

TEST(IconPixmap, DataThatDoesNotFitItsSizeIsRefused) {
  const std::vector<std::uint8_t> one_pixel(4, 0xff);
  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    const char* error;
  };
  const Case cases[] = {
      {4, 0, 1, "an icon of 0 by 1 pixels has no picture"},
      {4, 1, 0, "an icon of 1 by 0 pixels has no picture"},
      {3, 1, 1, "icon data of 3 bytes does not hold 1 by 1 RGBA pixels (4 bytes)"},
      {4, 2, 1, "icon data of 4 bytes does not hold 2 by 1 RGBA pixels (8 bytes)"},
      {0, 1, 1, "icon data of 0 bytes does not hold 1 by 1 RGBA pixels (4 bytes)"},
      // Sizes whose byte count would overflow are refused before it is made.
      {4, 0x80000000u, 0x80000000u, "an icon of 2147483648 by 2147483648 pixels is larger than 4096 pixels a side"},
  };
  for (const auto& c : cases) {
    // The span is never longer than one_pixel's four bytes. The oversized case passes four bytes,
    // so only the side limit can refuse it, before width times height times 4 overflows.
    auto pixmap = trellis::to_icon_pixmap(std::span(one_pixel).first(std::min<std::size_t>(c.bytes, 4)), c.width,
                                          c.height);
    ASSERT_FALSE(pixmap) << c.error;
    EXPECT_EQ(pixmap.error(), c.error);
  }
}

}  // namespace
