#pragma once
// The global-shortcut facility's handler: every press and release of a
// registered shortcut becomes a kisayol event to the pages.
#include "trellis/app/app.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"

namespace melvo_lib {

// Called with the facility's registry lock held, from the thread the
// facility delivers on (the event-loop thread on X11).
void handle_shortcut(const trellis::App& app, const trellis::Shortcut& shortcut, trellis::ShortcutEvent event);

}  // namespace melvo_lib
