#pragma once
// System-wide shortcuts. The plugin puts a GlobalShortcut into managed state;
// the program registers shortcuts through it and gets every press and release
// of them through the one handler given to the plugin.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/app/plugin.hpp"
#include "trellis/shortcuts/shortcut.hpp"

namespace trellis {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
  std::uint32_t id;
  ShortcutState state;
};

// Called on the event-loop thread with the facility's registry lock held,
// so it must not call back into the facility; presses and releases reach it
// in the order in which they happened, one release after each press.
using ShortcutHandler = std::function<void(const App&, const Shortcut&, ShortcutEvent)>;

// What registers shortcuts with the system. The work runs on the event-loop
// thread; callers on other threads wait for its answer. Errors are the texts
// the page is shown.
class ShortcutRegistrar {
 public:
  virtual ~ShortcutRegistrar() = default;
  virtual std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) = 0;
  virtual std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) = 0;
  [[nodiscard]] virtual bool is_registered(const Shortcut& shortcut) const = 0;
};

// The facility as managed state; copies share one registrar.
class GlobalShortcut {
 public:
  explicit GlobalShortcut(std::shared_ptr<ShortcutRegistrar> registrar) : registrar_(std::move(registrar)) {}

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) const {
    return registrar_->register_shortcut(shortcut);
  }
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) const {
    return registrar_->unregister_shortcut(shortcut);
  }
  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const { return registrar_->is_registered(shortcut); }
  [[nodiscard]] ShortcutRegistrar& registrar() const { return *registrar_; }

 private:
  std::shared_ptr<ShortcutRegistrar> registrar_;
};

inline constexpr const char* global_shortcut_plugin_name = "global-shortcut";

// A registration handed to the loop that was dropped unanswered. One that
// cannot be handed over at all fails with send_failed_text.
inline constexpr const char* shortcut_reply_lost_text = "receiving on a closed channel";

// Builds the facility when the application is built and delivers every press
// and release of the shortcuts registered later to handler.
Plugin global_shortcut_plugin(ShortcutHandler handler);

}  // namespace trellis
