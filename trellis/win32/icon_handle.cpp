/*
 * Turns a decoded RGBA picture into a Win32 icon. It checks the size, swaps each pixel into the
 * byte order of a top-down 32-bit DIB section and copies it there. It then adds a monochrome mask
 * and builds the icon from both bitmaps, which are deleted afterwards.
 */
#include "trellis/win32/icon_handle.hpp"

#include <cstring>
#include <vector>

#include "trellis/win32/system_error.hpp"

namespace trellis::detail {

std::expected<HICON, std::string> create_icon(const melvo_context::IconImage& image) {
  // Computed in size_t so the product cannot wrap; for example, 32x32 gives 1024 pixels, so
  // exactly 4096 bytes are required.
  const std::size_t pixels = std::size_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024 ||
      image.pixels.size() != pixels * 4) {
    return std::unexpected("the icon's pixels do not fit its size " + std::to_string(image.width) + "x" +
                           std::to_string(image.height));
  }
  // A top-down 32-bit DIB holds blue, green, red, alpha.
  std::vector<std::uint8_t> bgra(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Red and blue trade places; green and alpha keep their positions.
    bgra[i * 4 + 0] = image.pixels[i * 4 + 2];
    bgra[i * 4 + 1] = image.pixels[i * 4 + 1];
    bgra[i * 4 + 2] = image.pixels[i * 4 + 0];
    bgra[i * 4 + 3] = image.pixels[i * 4 + 3];
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof(header);
  header.bV5Width = static_cast<LONG>(image.width);
  // A negative height makes rows run from top to bottom, matching the source's order.
  header.bV5Height = -static_cast<LONG>(image.height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (colour == nullptr) return std::unexpected("cannot make the icon's bitmap: " + system_error_message(GetLastError()));
  std::memcpy(bits, bgra.data(), bgra.size());
  // The alpha channel decides; the mask only has to exist.
  HBITMAP mask = CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = CreateIconIndirect(&info);
  // Read before DeleteObject, which may change the last error.
  const DWORD error = GetLastError();
  // The icon holds its own copies of the bitmaps, so both are deleted whether or not it was made.
  DeleteObject(colour);
  DeleteObject(mask);
  if (icon == nullptr) return std::unexpected("cannot make the icon: " + system_error_message(error));
  return icon;
}

}  // namespace trellis::detail
