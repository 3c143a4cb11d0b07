// The global-shortcut plugin on Win32: the system's hot keys.
#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/win32/hot_keys.hpp"

namespace trellis {

Plugin global_shortcut_plugin(ShortcutHandler handler) {
  Plugin plugin;
  plugin.name = global_shortcut_plugin_name;
  // On initialisation the hot-key facility is started with its own thread; if it cannot start, the
  // plugin's initialisation fails with that error.
  plugin.initialize = [handler = std::move(handler)](const App& app) -> std::expected<void, Error> {
    auto hot_keys = detail::Win32HotKeys::create(app.runtime(), handler);
    if (!hot_keys) return std::unexpected(hot_keys.error());
    app.manage(GlobalShortcut(std::move(*hot_keys)));
    return {};
  };
  return plugin;
}

}  // namespace trellis
