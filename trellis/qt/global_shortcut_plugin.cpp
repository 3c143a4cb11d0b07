// The global-shortcut plugin on Qt: Qt keeps its X connection to itself, so
// the X11 facility grabs its keys on a connection of its own.
#include "trellis/global_shortcut.hpp"
#include "trellis/linux/x11_own_connection.hpp"

namespace trellis {

Plugin global_shortcut_plugin(ShortcutHandler handler) {
  Plugin plugin;
  plugin.name = global_shortcut_plugin_name;
  plugin.initialize = [handler = std::move(handler)](const App& app) -> std::expected<void, Error> {
    app.manage(GlobalShortcut(detail::x11_shortcuts_on_own_connection(app.runtime(), handler)));
    return {};
  };
  return plugin;
}

}  // namespace trellis
