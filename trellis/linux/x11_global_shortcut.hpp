#pragma once
// Global shortcuts on X11: key grabs on the root window of the event loop's
// own connection. Presses arrive there and are delivered on the event-loop
// thread; each press is then watched on a thread of its own until its main
// key is up, and that thread delivers the release.
#include <X11/Xlib.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "trellis/global_shortcut.hpp"
#include "trellis/linux/x11_key_presses.hpp"
#include "trellis/shortcut_registry.hpp"

namespace trellis::detail {

struct Runtime;

class X11GlobalShortcut final : public ShortcutRegistrar, public std::enable_shared_from_this<X11GlobalShortcut> {
 public:
  // display: the event loop's X connection; null when the display is not
  // X11, and every registration then fails.
  X11GlobalShortcut(std::weak_ptr<Runtime> runtime, ShortcutHandler handler, Display* display);

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override;
  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const override;

  // A key event of the root window, on the event-loop thread. True when it
  // belongs to a registered shortcut.
  bool handle_key_event(const XKeyEvent& event);

 private:
  struct Grab {
    Shortcut shortcut;
    unsigned keycode;
    unsigned modifiers;                  // the X modifier bits
    unsigned lock_bits;                  // lock modifiers the grab ignores
    std::vector<unsigned> lock_variants;  // grabbed: modifiers | each of these
  };

  std::expected<void, std::string> grab(const Shortcut& shortcut);
  std::expected<void, std::string> ungrab(const Shortcut& shortcut);
  void watch_press(const Shortcut& shortcut, unsigned keycode, std::uint64_t seen);
  void deliver(std::uint32_t id, ShortcutState state);

  std::weak_ptr<Runtime> runtime_;
  ShortcutHandler handler_;
  Display* display_;
  std::string display_name_;

  ShortcutRegistry<Grab> registry_;

  X11KeyPresses presses_;
};

// Why registration fails on a display that is not X11, in the form of the
// system's errors: the description of ENOTSUP with the reason, the code.
std::string no_x11_display_message();

}  // namespace trellis::detail
