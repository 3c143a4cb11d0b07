#pragma once
// The main window's new-window handler: no window ever opens inside the
// program; web addresses go to the system's default browser.
#include "trellis/app/app.hpp"
#include "trellis/app/new_window.hpp"

namespace melvo_lib {

// Always refuses. http and https addresses are first handed to the link
// opener of the application's managed state.
trellis::NewWindowResponse handle_new_window(const trellis::App& app, const trellis::NewWindowRequest& request);

}  // namespace melvo_lib
