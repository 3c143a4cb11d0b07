#pragma once
// Front-end files compiled into the program. This program embeds none: the
// platform asks, and finds nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace melvo_context {

struct EmbeddedFrontEndFiles {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> shared_page_hashes;
  std::map<std::string, std::vector<std::string>> page_hashes;
};

// What the platform may ask of the front-end files.
class FrontEndFiles {
 public:
  explicit FrontEndFiles(EmbeddedFrontEndFiles files) : files_(std::move(files)) {}
  void on_application_start() const {}
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> file(const std::string& path) const;
  [[nodiscard]] std::vector<std::string> file_list() const;
  [[nodiscard]] std::vector<std::string> page_content_hashes(const std::string& path) const;

 private:
  EmbeddedFrontEndFiles files_;
};

}  // namespace melvo_context
