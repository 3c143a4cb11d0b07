#include "trellis/app/window.hpp"

#include <gdk/gdkx.h>

#include "trellis/gtk/engine.hpp"
#include "trellis/app/loop_window.hpp"

namespace trellis {

using detail::with_window;

std::expected<void, Error> Window::show() const {
  return with_window(app_, label_, [](detail::WindowState& w) {
    gtk_widget_show(GTK_WIDGET(w.window));
  });
}

std::expected<void, Error> Window::hide() const {
  return with_window(app_, label_, [](detail::WindowState& w) { gtk_widget_hide(GTK_WIDGET(w.window)); });
}

std::expected<void, Error> Window::unminimize() const {
  return with_window(app_, label_, [](detail::WindowState& w) { gtk_window_deiconify(w.window); });
}

std::expected<void, Error> Window::set_focus() const {
  return with_window(app_, label_, [](detail::WindowState& w) {
    GtkWidget* widget = GTK_WIDGET(w.window);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gtk_widget_get_visible(widget) || gdk_window == nullptr) return;
    if ((gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0) return;
    // Not skipped when GTK takes the window for the active one: GTK learns of
    // another window in front only when it has read that event, and a
    // window manager asked to activate the active window changes nothing.
    //
    // Window managers weigh a focus request by its time stamp: give the
    // server's current time rather than none.
    const guint32 now = GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(w.window, now);
  });
}

std::expected<void, Error> Window::navigate(std::string url) const {
  return with_window(app_, label_, [url = std::move(url)](detail::WindowState& w) {
    webkit_web_view_load_uri(w.view, url.c_str());
  });
}

}  // namespace trellis
