#pragma once
// The web engine's context for one window: where its data lives, its proxy,
// and the program's URI schemes.
#include <webkit2/webkit2.h>

#include <memory>

#include "context/window_settings.hpp"
#include "trellis/gtk/engine.hpp"

namespace trellis::detail {

// A new reference; the caller owns it.
WebKitWebContext* create_web_context(const std::shared_ptr<Runtime>& runtime,
                                     const melvo_context::WindowSettings& settings);

}  // namespace trellis::detail
