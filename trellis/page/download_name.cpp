#include "trellis/page/download_name.hpp"

namespace trellis {

namespace {

// An extension longer than this is part of the name: cutting a name keeps
// its extension only when that leaves most of the stem.
constexpr std::size_t longest_kept_extension = 32;

// Where the extension starts: at the last dot, or before ".tar" of a
// compressed archive; npos for a name without one.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  const std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4 && stem.ends_with(".tar")) return dot - 4;
  return dot;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The first bytes of text, at most max, not ending inside a UTF-8 sequence.
std::string_view cut_on_character(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && is_continuation_byte(text[end])) --end;
  return text.substr(0, end);
}

std::string shortened(const std::string& name, std::size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  std::size_t at = extension_start(name);
  if (at != std::string::npos && (name.size() - at > longest_kept_extension || name.size() - at >= max_bytes)) {
    at = std::string::npos;
  }
  const std::string_view extension = at == std::string::npos ? std::string_view() : std::string_view(name).substr(at);
  const std::string_view stem = cut_on_character(std::string_view(name).substr(0, at), max_bytes - extension.size());
  // A cut that leaves no stem would leave a name that starts with a dot.
  if (stem.empty()) return std::string(cut_on_character(name, max_bytes));
  return std::string(stem) + std::string(extension);
}

}  // namespace

std::string safe_download_name(std::string_view suggested, std::size_t max_bytes) {
  const std::size_t slash = suggested.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  const std::size_t first = name.find_first_not_of(". ");
  const std::size_t last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (!name.empty()) name = shortened(name, max_bytes);
  return name.empty() ? "download" : name;
}

std::string numbered_download_name(std::string_view name, int n) {
  if (n == 0) return std::string(name);
  const std::size_t at = extension_start(name);
  const std::string_view stem = name.substr(0, at);
  const std::string_view extension = at == std::string_view::npos ? std::string_view() : name.substr(at);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

}  // namespace trellis
