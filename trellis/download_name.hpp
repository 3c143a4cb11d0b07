#pragma once
// Where a download is saved: under the name the server or page suggests, in
// the given folder, without overwriting a file that is there already.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "trellis/error.hpp"

namespace trellis {

// The suggested name reduced to a plain file name: its last path component,
// with characters a file name cannot hold replaced; "download" when nothing
// usable is left.
[[nodiscard]] std::string safe_download_name(std::string_view suggested);

// folder/name when no such entry exists, else the first free one of
// "stem (1).ext", "stem (2).ext", ... (a double extension such as ".tar.gz"
// stays whole). Fails when the folder already holds every candidate.
[[nodiscard]] std::expected<std::filesystem::path, Error> unused_download_path(const std::filesystem::path& folder,
                                                                              std::string_view suggested);

}  // namespace trellis
