/*
 * Builds the opener plugin and copies the flag at build time. Initialisation fails when
 * interception is on; otherwise it manages the system opener.
 */
#include "trellis/opener/opener.hpp"

namespace trellis {

Plugin OpenerBuilder::build() const {
  Plugin plugin;
  plugin.name = "opener";
  plugin.initialize = [intercept = intercept_page_links_](const App& app) -> std::expected<void, Error> {
    if (intercept) return std::unexpected(Error{"page-link interception is not available on this system"});
    app.manage(system_opener());
    return {};
  };
  return plugin;
}

}  // namespace trellis
