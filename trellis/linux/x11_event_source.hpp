#pragma once
// Reads an X connection from GLib's default main context: the context that
// GTK runs and that Qt's event loop dispatches on Linux, so the same source
// serves both.
#include <X11/Xlib.h>

#include <functional>

namespace trellis::detail {

// For the life of the process, dispatch runs on the event-loop thread
// whenever the connection has input or ready says there is work (Xlib may
// already have read events into its queue, which the socket no longer shows).
// Wake the context with g_main_context_wakeup to have ready asked again.
void attach_x11_event_source(Display* display, std::function<bool()> ready, std::function<void()> dispatch);

}  // namespace trellis::detail
