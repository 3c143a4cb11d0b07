/*
 * Picks the engine's data and cache folders: a configured base, or GLib's per-user folders.
 */
#include "trellis/linux/engine_data_folders.hpp"

#include <glib.h>

namespace trellis::detail {

EngineDataFolders engine_data_folders(const melvo_context::WindowSettings& settings, const std::string& app_id) {
  if (settings.engine_data_folder) {
    const std::string& base = *settings.engine_data_folder;
    // The cache nests in the base: "/x" gives "/x/cache".
    return {base, base + "/cache"};
  }
  return {std::string(g_get_user_data_dir()) + "/" + app_id, std::string(g_get_user_cache_dir()) + "/" + app_id};
}

}  // namespace trellis::detail
