#pragma once
// The user's folder for downloads: the XDG download folder, or "Downloads"
// in the home folder when none is set.
#include <string>

namespace trellis::detail {

// Created when it does not exist yet.
std::string user_download_folder();

}  // namespace trellis::detail
