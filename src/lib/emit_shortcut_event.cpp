#include "src/lib/emit_shortcut_event.hpp"

#include <algorithm>

#include "src/lib/kisayol_olayi.hpp"

namespace melvo_lib {

void emit_shortcut_event(KisayolHaritasi& table, const trellis::Shortcut& shortcut, trellis::ShortcutState state,
                         const EmitEvent& emit) {
  auto entries = table.girdiler.lock();
  if (entries.poisoned()) return;
  const auto match = std::find_if(entries->begin(), entries->end(),
                                  [&](const KisayolGirdisi& entry) { return entry.kisayol == shortcut; });
  if (match == entries->end()) return;
  const KisayolOlayi olay{match->ad, state == trellis::ShortcutState::Pressed ? "Pressed" : "Released"};
  // Still under the lock: a release delivered from another thread and a
  // re-registration on the loop must not cross between the lookup and the
  // emit.
  emit("kisayol", write_json(olay));
}

}  // namespace melvo_lib
