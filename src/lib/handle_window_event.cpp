/*
 * Turns a close request into hiding the window; every other event passes untouched.
 */
#include "src/lib/handle_window_event.hpp"

namespace melvo_lib {

void handle_window_event(const trellis::Window& window, trellis::WindowEvent& event) {
  if (event.kind != trellis::WindowEvent::Kind::CloseRequested) return;
  event.prevent_close();
  (void)window.hide();
}

}  // namespace melvo_lib
