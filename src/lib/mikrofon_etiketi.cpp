#include "src/lib/mikrofon_etiketi.hpp"

#include "src/lib/tepsi_ogeleri.hpp"
#include "trellis/thread/poison_lock.hpp"

namespace melvo_lib {

std::expected<void, std::string> mikrofon_etiketi(const trellis::App& app, bool muted) {
  auto item = app.state<TepsiOgeleri>().mik.lock();
  if (item.poisoned()) return std::unexpected(std::string(trellis::poisoned_lock_text));
  if (!item->has_value()) return {};
  // The lock stays held while the text changes; only this command and set-up
  // take it, both on the event-loop thread.
  if (auto changed = (*item)->set_text(muted ? "Mikrofonu ac" : "Mikrofonu kapat"); !changed) {
    return std::unexpected(changed.error().message);
  }
  return {};
}

}  // namespace melvo_lib
