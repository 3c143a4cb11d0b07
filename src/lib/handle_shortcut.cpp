/*
 * Connects the shortcut facility to the pages by looking up the app's managed shortcut table and
 * emitting through the app.
 */
#include "src/lib/handle_shortcut.hpp"

#include "src/lib/emit_shortcut_event.hpp"

namespace melvo_lib {

void handle_shortcut(const trellis::App& app, const trellis::Shortcut& shortcut, trellis::ShortcutEvent event) {
  // Emit failures are dropped here, as EmitEvent leaves them to the caller.
  emit_shortcut_event(app.state<KisayolHaritasi>(), shortcut, event.state,
                      [&](std::string_view name, std::string payload) { (void)app.emit(name, std::move(payload)); });
}

}  // namespace melvo_lib
