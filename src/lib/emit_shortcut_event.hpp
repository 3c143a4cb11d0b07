#pragma once
// The work of handle_shortcut over the table and the emit it is given.
#include <functional>
#include <string>
#include <string_view>

#include "src/lib/kisayol_haritasi.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"

namespace melvo_lib {

// Sends one event to the pages; its failure is the caller's to drop.
using EmitEvent = std::function<void(std::string_view event, std::string payload_json)>;

// Emits "kisayol" with the name of the first table entry that is this
// shortcut, holding the table lock through the emit. Nothing when no entry
// matches or the lock is poisoned.
void emit_shortcut_event(KisayolHaritasi& table, const trellis::Shortcut& shortcut, trellis::ShortcutState state,
                         const EmitEvent& emit);

}  // namespace melvo_lib
