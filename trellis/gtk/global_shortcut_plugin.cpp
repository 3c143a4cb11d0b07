// The global-shortcut plugin on GTK: the X11 facility on GDK's own X
// connection, fed by a filter on the root window.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "trellis/global_shortcut.hpp"
#include "trellis/callback_edge.hpp"
#include "trellis/gtk/engine.hpp"
#include "trellis/linux/x11_global_shortcut.hpp"

namespace trellis {

namespace {

struct RootFilter {
  std::weak_ptr<detail::Runtime> runtime;
  std::shared_ptr<detail::X11GlobalShortcut> facility;
};

GdkFilterReturn filter_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* filter = static_cast<RootFilter*>(data);
  const auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  auto runtime = filter->runtime.lock();
  if (!runtime) return GDK_FILTER_CONTINUE;
  return detail::at_callback_edge(*runtime, GDK_FILTER_CONTINUE, [&] {
    return filter->facility->handle_key_event(event->xkey) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
  });
}

}  // namespace

Plugin global_shortcut_plugin(ShortcutHandler handler) {
  Plugin plugin;
  plugin.name = global_shortcut_plugin_name;
  plugin.initialize = [handler = std::move(handler)](const App& app) -> std::expected<void, Error> {
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = display != nullptr && GDK_IS_X11_DISPLAY(display);
    auto facility = std::make_shared<detail::X11GlobalShortcut>(app.runtime(), handler,
                                                                x11 ? GDK_DISPLAY_XDISPLAY(display) : nullptr);
    if (x11) {
      // Lives as long as the process: GDK keeps calling the filter.
      auto* filter = new RootFilter{app.runtime(), facility};
      gdk_window_add_filter(gdk_get_default_root_window(), filter_root_event, filter);
    }
    app.manage(GlobalShortcut(std::move(facility)));
    return {};
  };
  return plugin;
}

}  // namespace trellis
