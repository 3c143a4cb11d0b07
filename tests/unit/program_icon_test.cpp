// The program icon's files: every size is one picture, 8-bit RGBA, and the
// Windows icon holds its six sizes in the order the icon group lists them.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "png_file.hpp"

namespace {

using melvo_test::decode_png;
using melvo_test::read_file;

const std::string icons_dir = MELVO_ICONS_DIR;

std::uint32_t little_endian(const std::vector<std::uint8_t>& data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | data.at(at + static_cast<std::size_t>(i));
  return value;
}

// Checks that the PNG stores 8-bit RGBA of the given size, straight from
// its header, so that a palette or grey file cannot pass through decoding.
void expect_rgba_png(const std::vector<std::uint8_t>& png, std::uint32_t size) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  ASSERT_GE(png.size(), 33u);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(png[24], 8u) << "bit depth";
  EXPECT_EQ(png[25], 6u) << "colour type RGBA";
  const auto decoded = decode_png(png);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, size);
  EXPECT_EQ(decoded->height, size);
  EXPECT_EQ(decoded->file_format, std::uint32_t{PNG_FORMAT_RGBA});
}

struct IconFile {
  std::string path;
  std::uint32_t size;
};

TEST(ProgramIcon, EveryPngFileIsRgbaOfItsSize) {
  const IconFile files[] = {
      {"32x32.png", 32},         {"128x128.png", 128},       {"128x128@2x.png", 256},
      {"hicolor/16x16.png", 16}, {"hicolor/24x24.png", 24},  {"hicolor/32x32.png", 32},
      {"hicolor/48x48.png", 48}, {"hicolor/64x64.png", 64},  {"hicolor/128x128.png", 128},
      {"hicolor/256x256.png", 256},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.path);
    expect_rgba_png(read_file(icons_dir + "/" + file.path), file.size);
  }
}

TEST(ProgramIcon, BundleFilesAreTheInstalledPictures) {
  EXPECT_EQ(read_file(icons_dir + "/32x32.png"), read_file(icons_dir + "/hicolor/32x32.png"));
  EXPECT_EQ(read_file(icons_dir + "/128x128.png"), read_file(icons_dir + "/hicolor/128x128.png"));
  EXPECT_EQ(read_file(icons_dir + "/128x128@2x.png"), read_file(icons_dir + "/hicolor/256x256.png"));
}

TEST(ProgramIcon, WindowsIconHoldsSixPngSizesInIconGroupOrder) {
  const auto ico = read_file(icons_dir + "/icon.ico");
  ASSERT_GE(ico.size(), 6u + 6u * 16u);
  EXPECT_EQ(little_endian(ico, 0, 2), 0u);  // reserved
  EXPECT_EQ(little_endian(ico, 2, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(little_endian(ico, 4, 2), 6u);

  const std::uint32_t sizes[] = {32, 16, 24, 48, 64, 256};
  std::size_t end_of_previous = 6 + 6 * 16;
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(sizes[i]);
    const std::size_t entry = 6 + i * 16;
    const std::uint32_t side = sizes[i] == 256 ? 0 : sizes[i];  // 0 stands for 256
    EXPECT_EQ(ico[entry], side);
    EXPECT_EQ(ico[entry + 1], side);
    EXPECT_EQ(ico[entry + 2], 0u);  // no palette
    EXPECT_EQ(little_endian(ico, entry + 4, 2), 1u);   // planes
    EXPECT_EQ(little_endian(ico, entry + 6, 2), 32u);  // bits per pixel
    const std::size_t length = little_endian(ico, entry + 8, 4);
    const std::size_t offset = little_endian(ico, entry + 12, 4);
    EXPECT_EQ(offset, end_of_previous);
    ASSERT_LE(offset + length, ico.size());
    end_of_previous = offset + length;

    const std::vector<std::uint8_t> png(ico.begin() + static_cast<std::ptrdiff_t>(offset),
                                        ico.begin() + static_cast<std::ptrdiff_t>(offset + length));
    expect_rgba_png(png, sizes[i]);
    // The same picture as the installed file of that size.
    const std::string installed = icons_dir + "/hicolor/" + std::to_string(sizes[i]) + "x" +
                                  std::to_string(sizes[i]) + ".png";
    EXPECT_EQ(png, read_file(installed));
  }
  EXPECT_EQ(end_of_previous, ico.size());
}

}  // namespace
