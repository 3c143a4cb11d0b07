/*
 * Opens a private X connection and feeds its key events to the shortcut facility from GLib's
 * default main context. A custom GSource watches the connection's socket. It also reports ready
 * when Xlib already holds queued events, since those would not wake a poll on the socket. Dispatch
 * drains every pending event and passes only key presses and releases on. Each one is handled
 * inside the runtime's callback edge, and only while the runtime still exists. The source and the
 * pointers it holds stay for the rest of the process.
 */
#include "trellis/linux/x11_own_connection.hpp"

#include <glib.h>

#include "trellis/callback_edge.hpp"

namespace trellis::detail {

namespace {

// A GLib source over the connection: ready when the socket has data or Xlib
// has already read events into its queue (a reply wait does that).
struct ConnectionSource {
  GSource source;
  Display* display;
  gpointer fd_tag;
  std::weak_ptr<Runtime>* runtime;
  std::shared_ptr<X11GlobalShortcut>* facility;
};

// No timeout, so the poll may block. The source is ready at once when Xlib's queue already holds
// events, because the socket would show no data for them.
gboolean prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return XEventsQueued(reinterpret_cast<ConnectionSource*>(source)->display, QueuedAlready) > 0;
}

// After the poll, the source is ready on events already queued or on any condition reported for
// the socket.
gboolean check(GSource* source) {
  auto* self = reinterpret_cast<ConnectionSource*>(source);
  return XEventsQueued(self->display, QueuedAlready) > 0 || g_source_query_unix_fd(source, self->fd_tag) != 0;
}

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
  auto* self = reinterpret_cast<ConnectionSource*>(source);
  // Drains everything pending in one dispatch, so no event left in Xlib's queue waits for another
  // socket wakeup.
  while (XPending(self->display) > 0) {
    XEvent event;
    XNextEvent(self->display, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    // Locked for each event. Once the runtime is gone, events are still read and dropped, so the
    // queue keeps emptying.
    auto runtime = self->runtime->lock();
    if (!runtime) continue;
    at_callback_edge(*runtime, [&] { (void)(*self->facility)->handle_key_event(event.xkey); });
  }
  return G_SOURCE_CONTINUE;
}

// Only prepare, check and dispatch are given, with no finalize, so nothing stored in the source's
// fields is released.
GSourceFuncs connection_source_funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

}  // namespace

std::shared_ptr<X11GlobalShortcut> x11_shortcuts_on_own_connection(const std::shared_ptr<Runtime>& runtime,
                                                                  ShortcutHandler handler) {
  Display* display = XOpenDisplay(nullptr);
  auto facility = std::make_shared<X11GlobalShortcut>(runtime, std::move(handler), display);
  // With no display the facility is still made, holding a null display, and no source is attached.
  if (display == nullptr) return facility;
  // Lives as long as the process, like the connection.
  GSource* source = g_source_new(&connection_source_funcs, sizeof(ConnectionSource));
  auto* self = reinterpret_cast<ConnectionSource*>(source);
  self->display = display;
  self->fd_tag = g_source_add_unix_fd(source, ConnectionNumber(display), G_IO_IN);
  // Heap-held because g_source_new allocates the struct as raw memory. It is weak so that the
  // source does not keep the runtime alive.
  self->runtime = new std::weak_ptr<Runtime>(runtime);
  self->facility = new std::shared_ptr<X11GlobalShortcut>(facility);
  // A null context attaches the source to GLib's default main context.
  g_source_attach(source, nullptr);
  return facility;
}

}  // namespace trellis::detail
