#pragma once
// Global shortcuts on X11: key grabs on the root window of an X connection of
// the facility's own, read on the event-loop thread. Each new press is watched
// on a thread of its own until its main key is up; every press and release
// is delivered on the event-loop thread, in the order of KeyPresses.
#include <X11/Xlib.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/shortcuts/key_presses.hpp"
#include "trellis/shortcuts/key_watch.hpp"
#include "trellis/shortcuts/shortcut_registry.hpp"

namespace trellis::detail {

struct Runtime;

class X11GlobalShortcut final : public ShortcutRegistrar, public std::enable_shared_from_this<X11GlobalShortcut> {
 public:
  // display: the facility's connection, used on the event-loop thread only;
  // null when there is no X11 display, and every registration then fails.
  // key_down: what the key watches ask, from their threads. wake: called from
  // a watch's thread when its press is over, to have dispatch run.
  X11GlobalShortcut(std::weak_ptr<Runtime> runtime, ShortcutHandler handler, Display* display, KeyDownQuery key_down,
                    std::function<void()> wake);

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override;
  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const override;

  // Event-loop thread: whether dispatch has something to do.
  [[nodiscard]] bool has_work() const;
  // Event-loop thread: reads the connection's events and delivers the
  // presses and the releases that are due.
  void dispatch();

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
  void read_events();
  void handle_key_event(const XKeyEvent& event);
  void watch_press(unsigned keycode, std::uint32_t id, std::uint64_t seen);
  void deliver(const std::vector<KeyDelivery>& deliveries);
  void deliver_locked(const std::vector<KeyDelivery>& deliveries);

  std::weak_ptr<Runtime> runtime_;
  ShortcutHandler handler_;
  Display* display_;
  KeyDownQuery key_down_;
  std::function<void()> wake_;

  ShortcutRegistry<Grab> registry_;

  KeyPresses presses_;
};

// Why registration fails without an X11 display, in the form of the system's
// errors: the system's description of ENOTSUP, then the code.
std::string no_x11_display_message();

}  // namespace trellis::detail
