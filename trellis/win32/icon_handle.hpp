#pragma once
// A system icon made from a decoded picture (8-bit RGBA, straight alpha).
#include <windows.h>

#include <expected>
#include <string>

#include "context/icon_image.hpp"

namespace trellis::detail {

// The caller owns the icon (DestroyIcon). Fails when the pixels do not fit
// the size, or the system cannot make the icon.
std::expected<HICON, std::string> create_icon(const melvo_context::IconImage& image);

}  // namespace trellis::detail
