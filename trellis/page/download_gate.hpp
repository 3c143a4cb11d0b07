#pragma once
// Which downloads may start. The program's own page may save a file of its
// own origin at any time; anything else (a frame of another origin, a page
// of another site, a data: address) only right after the user's own click
// or key in the window. The engines do not say which frame started a
// download nor whether the user did: the download's address and the
// window's top-level address are the engine's, the gesture is the program's
// own record of the user's input.
#include <chrono>
#include <string_view>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// How long after a click or key a download counts as the user's doing: a
// browser's transient user activation lasts as long.
inline constexpr std::chrono::seconds download_gesture_span{5};

struct DownloadSource {
  // The address of the window's top-level page, as the engine reports it.
  std::string_view page;
  // The download's address, as the engine reports it.
  std::string_view address;
  // The user clicked or typed in a window of the program just before.
  bool user_gesture = false;
};

[[nodiscard]] bool download_may_start(const Runtime& runtime, const DownloadSource& source);

}  // namespace trellis::detail
