#pragma once
// The steps of building a window that every backend takes alike.
#include <expected>
#include <string>

#include "context/window_settings.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"

namespace trellis::detail {

// The window's first address: the settings' address, or their path resolved
// against the front end's address.
std::expected<std::string, Error> start_address(const App& app, const melvo_context::WindowSettings& settings);

// Checks that a window of these settings can be built now (on the event-loop
// thread, its label free) and gives its first address.
std::expected<std::string, Error> prepare_window(const App& app, const melvo_context::WindowSettings& settings);

}  // namespace trellis::detail
