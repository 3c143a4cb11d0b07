#pragma once
// The session's end (SIGTERM), an interrupt (SIGINT) and a hang-up (SIGHUP)
// end the program as an exit request with code 0 does: the plugins clean up
// and the web engine and the tray item are let go of in order, instead of the
// process dying on the spot.
#include <memory>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// Watches for the signals on GLib's default main context, which every Linux
// backend's loop dispatches.
void exit_on_signals(const std::shared_ptr<Runtime>& runtime);

}  // namespace trellis::detail
