#pragma once
// What a download is saved as: the name the server or page suggests, made
// into a plain file name that the file system can hold, and the numbered
// names tried when it is taken.
#include <cstddef>
#include <string>
#include <string_view>

namespace trellis {

// The longest file name, in bytes, of the common file systems (ext4, btrfs,
// xfs): what is assumed where a folder's own limit cannot be asked.
inline constexpr std::size_t usual_name_max = 255;

// Bytes kept free below the file system's limit for what may be added to a
// saved name: a number " (9999)", ".part" while it downloads, and the web
// engine's own temporary suffix.
inline constexpr std::size_t download_name_room = 32;

// The suggested name reduced to a plain file name: its last path component,
// with characters a file name cannot hold replaced and leading dots removed
// (a download is never a hidden file, such as one a login shell runs), cut to
// at most max_bytes on a character boundary with its extension kept;
// "download" when nothing usable is left.
[[nodiscard]] std::string safe_download_name(std::string_view suggested, std::size_t max_bytes = usual_name_max);

// The n-th name to try for a safe name: the name itself for 0, else
// "stem (n).ext" (a double extension such as ".tar.gz" stays whole).
[[nodiscard]] std::string numbered_download_name(std::string_view name, int n);

}  // namespace trellis
