#pragma once
// The shortcuts a global-shortcut facility has registered with its system,
// each with what that system needs of it, by identifier. The lock is held
// while a press or release is delivered, and the entries change only after
// the system accepted the change.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// Entry has a member `Shortcut shortcut`.
template <class Entry>
struct ShortcutRegistry {
  mutable std::mutex mutex;
  std::map<std::uint32_t, Entry> entries;

  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const {
    std::lock_guard lock(mutex);
    const auto it = entries.find(shortcut.id);
    return it != entries.end() && it->second.shortcut == shortcut;
  }

  // Delivers state to handler for the shortcut now registered under id;
  // nothing when it was unregistered meanwhile or the application is gone.
  void deliver(const std::weak_ptr<Runtime>& runtime, const ShortcutHandler& handler, std::uint32_t id,
               ShortcutState state) const {
    std::lock_guard lock(mutex);
    const auto it = entries.find(id);
    if (it == entries.end()) return;
    auto alive = runtime.lock();
    if (!alive) return;
    handler(App(std::move(alive)), it->second.shortcut, {id, state});
  }
};

}  // namespace trellis::detail
