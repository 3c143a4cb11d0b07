// The global-shortcut plugin on Linux: the X11 facility on connections of its
// own, read from GLib's default main context, so that every backend whose
// loop runs that context shares it.
#include <glib.h>

#include "trellis/app/callback_edge.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/linux/x11_event_source.hpp"
#include "trellis/linux/x11_global_shortcut.hpp"
#include "trellis/linux/x11_key_state.hpp"
#include "trellis/thread/stop.hpp"

namespace trellis {

Plugin global_shortcut_plugin(ShortcutHandler handler) {
  Plugin plugin;
  plugin.name = global_shortcut_plugin_name;
  plugin.initialize = [handler = std::move(handler)](const App& app) -> std::expected<void, Error> {
    // The grabs' connection and the key watches' one live as long as the
    // process: watches on their threads may outlive the loop.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      write_error_line("global shortcuts need an X11 display (X11 or XWayland); none could be opened, so none "
                       "will be registered");
      app.manage(GlobalShortcut(
          std::make_shared<detail::X11GlobalShortcut>(app.runtime(), handler, nullptr, nullptr, nullptr)));
      return {};
    }
    auto keyboard = std::make_shared<detail::X11KeyState>(XOpenDisplay(DisplayString(display)));
    auto facility = std::make_shared<detail::X11GlobalShortcut>(
        app.runtime(), handler, display, [keyboard](unsigned keycode) { return keyboard->key_down(keycode); },
        [] { g_main_context_wakeup(nullptr); });
    detail::attach_x11_event_source(
        display, [facility] { return facility->has_work(); },
        [facility, runtime = std::weak_ptr(app.runtime())] {
          if (auto alive = runtime.lock()) detail::at_callback_edge(*alive, [&] { facility->dispatch(); });
        });
    app.manage(GlobalShortcut(std::move(facility)));
    return {};
  };
  return plugin;
}

}  // namespace trellis
