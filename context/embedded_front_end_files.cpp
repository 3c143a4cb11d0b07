/*
 * Read-only queries over the embedded front-end files, kept in a std::map by path. file returns a
 * span viewing the stored bytes, valid while this object lives; file_list comes in map key order.
 * page_content_hashes puts the shared hashes first, then those of the given path.
 */
#include "context/embedded_front_end_files.hpp"

namespace melvo_context {

std::optional<std::span<const std::uint8_t>> FrontEndFiles::file(const std::string& path) const {
  auto it = files_.files.find(path);
  if (it == files_.files.end()) return std::nullopt;
  return std::span<const std::uint8_t>(it->second);
}

std::vector<std::string> FrontEndFiles::file_list() const {
  std::vector<std::string> paths;
  paths.reserve(files_.files.size());
  for (const auto& [path, content] : files_.files) paths.push_back(path);
  return paths;
}

std::vector<std::string> FrontEndFiles::page_content_hashes(const std::string& path) const {
  std::vector<std::string> hashes = files_.shared_page_hashes;
  if (auto it = files_.page_hashes.find(path); it != files_.page_hashes.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

}  // namespace melvo_context
