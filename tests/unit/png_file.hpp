#pragma once
// Reading the program's icon files in tests: whole files, and PNG data
// decoded to 8-bit straight-alpha RGBA with libpng's simplified interface.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace melvo_test {

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t file_format = 0;  // libpng's PNG_FORMAT_* of the data as stored
  std::vector<std::uint8_t> rgba;
};

inline std::optional<DecodedPng> decode_png(const std::vector<std::uint8_t>& data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data.data(), data.size()) == 0) return std::nullopt;
  DecodedPng decoded{image.width, image.height, image.format, {}};
  image.format = PNG_FORMAT_RGBA;
  decoded.rgba.resize(std::size_t{image.width} * image.height * 4);
  if (png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) == 0) return std::nullopt;
  return decoded;
}

}  // namespace melvo_test
