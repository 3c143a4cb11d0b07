#pragma once
#include <expected>
#include <string>

#include "trellis/app/app.hpp"

namespace melvo_lib {

// Keeps the tray's microphone item in line with the page's mute state.
std::expected<void, std::string> mikrofon_etiketi(const trellis::App& app, bool muted);

}  // namespace melvo_lib
