#pragma once
// The web engine's profile for a window: where its data lives, its user
// agent, and the program's URI schemes.
#include <memory>

#include "context/window_settings.hpp"
#include "trellis/app/runtime.hpp"

class QWebEngineProfile;

namespace trellis::detail {

// Before the application object exists: makes the program's schemes known
// to the engine.
void register_schemes(const Runtime& runtime);

// The profile of the settings' data folder, made on first use; owned by the
// engine.
QWebEngineProfile* profile_for(const std::shared_ptr<Runtime>& runtime,
                               const melvo_context::WindowSettings& settings);

}  // namespace trellis::detail
