#pragma once
// Drives a runtime's task queue from GLib's default main context: the context
// that GTK runs, and that Qt's event loop dispatches on Linux too.
#include <glib.h>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// Sets the runtime's wake_loop to an idle source on the default context and
// its quit_loop to ending loop.
void drive_with_glib(Runtime& runtime, GMainLoop* loop);

}  // namespace trellis::detail
