#pragma once
#include <expected>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"

namespace melvo_lib {

// Runs once when the event loop is ready: makes the main window, starts the
// load watchdog, and puts up the tray icon.
std::expected<void, trellis::Error> setup_app(const trellis::App& app);

}  // namespace melvo_lib
