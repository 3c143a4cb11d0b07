#pragma once
// Where a web engine keeps its data on Linux.
#include <string>

#include "context/window_settings.hpp"

namespace trellis::detail {

// The folders of the engine's data: the settings' folder, or one named after
// the application's identifier in the user's XDG data and cache folders.
struct EngineDataFolders {
  std::string data;
  std::string cache;
};
EngineDataFolders engine_data_folders(const melvo_context::WindowSettings& settings, const std::string& app_id);

}  // namespace trellis::detail
