#pragma once
// The X11 shortcut facility on an X connection of its own, read from GLib's
// default main context: for an event loop that keeps its X connection to
// itself.
#include <memory>

#include "trellis/global_shortcut.hpp"
#include "trellis/linux/x11_global_shortcut.hpp"

namespace trellis::detail {

// Opens the connection and watches it for the rest of the process. Without
// an X display the facility refuses every registration.
std::shared_ptr<X11GlobalShortcut> x11_shortcuts_on_own_connection(const std::shared_ptr<Runtime>& runtime,
                                                                  ShortcutHandler handler);

}  // namespace trellis::detail
