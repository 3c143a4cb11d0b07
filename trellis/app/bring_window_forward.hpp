#pragma once
// What brings a window back to the user, for a click on something of the
// window's outside it (a notification): shown, restored and focused.
#include "trellis/app/window.hpp"

namespace trellis::detail {

inline void bring_window_forward(const Window& window) {
  (void)window.show();
  (void)window.unminimize();
  (void)window.set_focus();
}

}  // namespace trellis::detail
