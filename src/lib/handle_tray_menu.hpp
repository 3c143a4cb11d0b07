#pragma once
// The tray menu's handler: brings the main window back, reports the
// microphone action to the page, or ends the program.
#include "trellis/app/app.hpp"
#include "trellis/tray/tray_icon.hpp"

namespace melvo_lib {

// Called on the event-loop thread with the id of the picked item.
void handle_tray_menu(const trellis::App& app, const trellis::MenuEvent& event);

}  // namespace melvo_lib
