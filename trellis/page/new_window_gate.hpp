#pragma once
// Which of a window's new-window requests reach its handler. The program's
// own page may ask at any time (the front end opens a link after an
// asynchronous step); any other page or frame only as the answer to the
// user's own click or key, so that a frame of another origin cannot start
// the user's browser by itself.
#include <string_view>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// What the engine tells about who asked.
struct NewWindowSource {
  // The window's top-level page is one of the program's own pages.
  bool page_is_local = false;
  // The address, or only the origin, of the document that asked, as the
  // engine names it; empty when the engine cannot say.
  std::string_view requester;
  // The engine counts the request as the user's doing (user activation).
  bool user_gesture = false;
};

[[nodiscard]] bool new_window_may_reach_handler(const Runtime& runtime, const NewWindowSource& source);

}  // namespace trellis::detail
