#pragma once
#include "trellis/app/window.hpp"
#include "trellis/app/window_event.hpp"

namespace melvo_lib {

// Closing a window hides it: the program, its tray icon and its shortcuts go
// on running.
void handle_window_event(const trellis::Window& window, trellis::WindowEvent& event);

}  // namespace melvo_lib
