/*
 * Gives the XDG download folder, or Downloads in the home folder, creating it first if needed.
 */
#include "trellis/linux/download_folder.hpp"

#include <glib.h>
#include <glib/gstdio.h>

namespace trellis::detail {

std::string user_download_folder() {
  const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder = configured != nullptr ? configured : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(folder.c_str(), 0755);
  return folder;
}

}  // namespace trellis::detail
