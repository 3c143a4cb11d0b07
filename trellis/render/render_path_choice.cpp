/*
 * Tells software GL rasterisers from hardware drivers by their renderer name. It also finds
 * whether the user already picked a rendering path through an environment variable. All variable
 * reads go through the given lookup function.
 */
#include "trellis/render/render_path_choice.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

namespace trellis {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A Chromium switch that decides whether or how the engine uses the GPU.
bool is_gpu_switch(std::string_view word) {
  // Only words starting with two dashes count, and a value after = is ignored, so --use-gl=egl
  // matches as --use-gl; any name that contains gpu matches.
  if (!word.starts_with("--")) return false;
  const std::string name = lower(word.substr(0, word.find('=')));
  return name.find("gpu") != std::string::npos || name == "--use-gl" || name == "--use-angle" ||
         name == "--disable-software-rasterizer";
}

}  // namespace

bool is_software_renderer(std::string_view renderer) {
  const std::string name = lower(renderer);
  // Hardware drivers built on LLVM say "LLVM" too: the rasterisers' own names only.
  constexpr std::array<std::string_view, 9> software{
      "llvmpipe", "softpipe", "swiftshader", "lavapipe", "software rasterizer", "swrast",
      "gdi generic", "microsoft basic render driver", "apple software renderer"};
  // Matching is case-insensitive and by substring, so "Mesa llvmpipe renderer" counts as software.
  return std::any_of(software.begin(), software.end(),
                     [&name](std::string_view word) { return name.find(word) != std::string::npos; });
}

std::optional<std::string> user_render_variable(const EnvironmentLookup& lookup) {
  for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "QT_OPENGL"}) {
    // A variable that is set but empty counts as unset, and the first of the three that is set is
    // returned.
    if (const auto value = lookup(name); value && !value->empty()) return name;
  }
  // An empty value, or one with no GPU switch, leaves the choice to the program.
  if (const auto flags = lookup("QTWEBENGINE_CHROMIUM_FLAGS")) {
    std::istringstream words(*flags);
    for (std::string word; words >> word;) {
      if (is_gpu_switch(word)) return "QTWEBENGINE_CHROMIUM_FLAGS";
    }
  }
  return std::nullopt;
}

}  // namespace trellis
