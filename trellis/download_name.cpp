#include "trellis/download_name.hpp"

#include <system_error>

namespace trellis {

namespace {

constexpr int most_candidates = 10000;

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  // A dangling symbolic link is an entry too: saving through it would write
  // somewhere else.
  const auto status = std::filesystem::symlink_status(path, error);
  return !error && std::filesystem::exists(status);
}

// Where the extension starts: at the last dot, or before ".tar" of a
// compressed archive; npos for a name without one (a leading dot only marks a
// hidden file).
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  const std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4 && stem.ends_with(".tar")) return dot - 4;
  return dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  const std::size_t first = name.find_first_not_of(' ');
  const std::size_t last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::expected<std::filesystem::path, Error> unused_download_path(const std::filesystem::path& folder,
                                                                 std::string_view suggested) {
  const std::string name = safe_download_name(suggested);
  const std::filesystem::path plain = folder / name;
  if (!entry_exists(plain)) return plain;
  const std::size_t at = extension_start(name);
  const std::string stem = name.substr(0, at);
  const std::string extension = at == std::string::npos ? std::string() : name.substr(at);
  for (int n = 1; n < most_candidates; ++n) {
    std::filesystem::path candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!entry_exists(candidate)) return candidate;
  }
  return std::unexpected(Error{"no free name for \"" + name + "\" in " + folder.string()});
}

}  // namespace trellis
