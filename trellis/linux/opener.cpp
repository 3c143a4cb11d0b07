/*
 * Opens a URL with the desktop's default handler through GIO and reports a failure as an Error.
 */
#include "trellis/opener/opener.hpp"

#include <gio/gio.h>

namespace trellis {

Opener system_opener() {
  return Opener([](const std::string& url) -> std::expected<void, Error> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error) == FALSE) {
      // GIO may fail without a GError; then a message naming the URL is made.
      std::string text = error != nullptr ? error->message : "no handler for " + url;
      if (error != nullptr) g_error_free(error);
      return std::unexpected(Error{std::move(text)});
    }
    return {};
  });
}

}  // namespace trellis
