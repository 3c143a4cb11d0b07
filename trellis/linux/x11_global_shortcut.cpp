#include "trellis/linux/x11_global_shortcut.hpp"

#include <X11/XKBlib.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "trellis/app/error.hpp"
#include "trellis/shortcuts/loop_call.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/linux/shortcut_keysym.hpp"
#include "trellis/linux/x11_error_trap.hpp"
#include "trellis/linux/x11_modifier_masks.hpp"
#include "trellis/thread/thread.hpp"

namespace trellis::detail {

namespace {

constexpr unsigned modifier_bits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

std::string already_registered(const Shortcut& shortcut) { return "HotKey already registered: " + text_form(shortcut); }

std::string unregister_failed(const Shortcut& shortcut) { return "Failed to unregister hotkey: " + text_form(shortcut); }

}  // namespace

std::string no_x11_display_message() {
  return std::system_category().message(ENOTSUP) + " (os error " + std::to_string(ENOTSUP) + ")";
}

X11GlobalShortcut::X11GlobalShortcut(std::weak_ptr<Runtime> runtime, ShortcutHandler handler, Display* display,
                                     KeyDownQuery key_down, std::function<void()> wake)
    : runtime_(std::move(runtime)),
      handler_(std::move(handler)),
      display_(display),
      key_down_(std::move(key_down)),
      wake_(std::move(wake)) {
  if (display_ == nullptr) return;
  // Held keys then repeat as presses without releases in between, which is
  // how repeats are told from new presses.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
}

std::expected<void, std::string> X11GlobalShortcut::register_shortcut(const Shortcut& shortcut) {
  return call_on_loop(runtime_, [self = shared_from_this(), shortcut] { return self->grab(shortcut); });
}

std::expected<void, std::string> X11GlobalShortcut::unregister_shortcut(const Shortcut& shortcut) {
  return call_on_loop(runtime_, [self = shared_from_this(), shortcut] { return self->ungrab(shortcut); });
}

bool X11GlobalShortcut::is_registered(const Shortcut& shortcut) const { return registry_.is_registered(shortcut); }

std::expected<void, std::string> X11GlobalShortcut::grab(const Shortcut& shortcut) {
  if (display_ == nullptr) return std::unexpected(no_x11_display_message());
  const unsigned long keysym = shortcut_keysym(shortcut.key);
  const KeyCode keycode = keysym == 0 ? 0 : XKeysymToKeycode(display_, keysym);
  if (keycode == 0) {
    return std::unexpected("Unable to register hotkey: Unknown VKCode for " + std::string(key_name(shortcut.key)));
  }
  // Read afresh each time: the mapping can change while the program runs.
  const X11ModifierMasks masks = read_modifier_masks(display_);
  Grab entry{shortcut, keycode, x_modifiers(shortcut.modifiers, masks), 0, {}};
  entry.lock_variants = lock_combinations(masks, entry.modifiers);
  for (unsigned variant : entry.lock_variants) entry.lock_bits |= variant;
  {
    // The server silently lets a client grab its own combination again, so
    // this program's own grabs are checked here. Two keys can share a keysym.
    std::lock_guard lock(registry_.mutex);
    for (const auto& [id, other] : registry_.entries) {
      if (id == shortcut.id || (other.keycode == keycode && other.modifiers == entry.modifiers)) {
        return std::unexpected(already_registered(shortcut));
      }
    }
  }
  const ::Window root = DefaultRootWindow(display_);
  X11ErrorTrap trap(display_);
  for (unsigned variant : entry.lock_variants) {
    XGrabKey(display_, keycode, entry.modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
  }
  if (const int code = trap.sync(); code != 0) {
    // Another client holds at least one of the variants: give back the rest.
    for (unsigned variant : entry.lock_variants) XUngrabKey(display_, keycode, entry.modifiers | variant, root);
    trap.sync();
    return std::unexpected(code == BadAccess ? already_registered(shortcut) : x11_error_message(display_, code));
  }
  std::lock_guard lock(registry_.mutex);
  registry_.entries.insert_or_assign(shortcut.id, std::move(entry));
  return {};
}

std::expected<void, std::string> X11GlobalShortcut::ungrab(const Shortcut& shortcut) {
  if (display_ == nullptr) return std::unexpected(unregister_failed(shortcut));
  Grab entry;
  {
    std::lock_guard lock(registry_.mutex);
    const auto it = registry_.entries.find(shortcut.id);
    if (it == registry_.entries.end()) return std::unexpected(unregister_failed(shortcut));
    entry = it->second;
  }
  const ::Window root = DefaultRootWindow(display_);
  X11ErrorTrap trap(display_);
  for (unsigned variant : entry.lock_variants) XUngrabKey(display_, static_cast<int>(entry.keycode), entry.modifiers | variant, root);
  if (trap.sync() != 0) return std::unexpected(unregister_failed(shortcut));
  std::lock_guard lock(registry_.mutex);
  registry_.entries.erase(shortcut.id);
  return {};
}

bool X11GlobalShortcut::has_work() const {
  return display_ != nullptr && (XQLength(display_) > 0 || presses_.pending());
}

void X11GlobalShortcut::dispatch() {
  if (display_ == nullptr) return;
  read_events();
  deliver(presses_.due());
  if (!presses_.pending()) return;
  // A watch is over while the stream still has its key down. Whatever the
  // server sent before the key went up is in once this round trip is back:
  // repeats still on their way are read as repeats, and a release that is
  // not among them went elsewhere.
  XSync(display_, False);
  read_events();
  deliver(presses_.caught_up());
}

void X11GlobalShortcut::read_events() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == KeyPress || event.type == KeyRelease) {
      handle_key_event(event.xkey);
    } else if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
    }
  }
}

void X11GlobalShortcut::handle_key_event(const XKeyEvent& event) {
  const unsigned keycode = event.keycode;
  std::lock_guard lock(registry_.mutex);
  if (event.type == KeyRelease) {
    deliver_locked(presses_.release(keycode));
    return;
  }
  std::optional<std::uint32_t> match;
  for (const auto& [id, entry] : registry_.entries) {
    if (entry.keycode == keycode && (event.state & modifier_bits & ~entry.lock_bits) == entry.modifiers) {
      match = id;
      break;
    }
  }
  const auto deliveries = presses_.press(keycode, match);
  deliver_locked(deliveries);
  if (!deliveries.empty() && deliveries.back().state == ShortcutState::Pressed) {
    watch_press(keycode, deliveries.back().id, presses_.count(keycode));
  }
}

void X11GlobalShortcut::watch_press(unsigned keycode, std::uint32_t id, std::uint64_t seen) {
  auto watch = spawn({"shortcut-watch", 0}, [self = shared_from_this(), keycode, id, seen] {
    watch_key_until_up(self->key_down_, keycode, id, self->presses_, seen);
    if (self->wake_) self->wake_();
  });
  if (watch) return;  // detached: nobody waits for it
  // Without a watch the press would never end; dispatch hands it on.
  presses_.end(keycode, id);
}

void X11GlobalShortcut::deliver(const std::vector<KeyDelivery>& deliveries) {
  if (deliveries.empty()) return;
  std::lock_guard lock(registry_.mutex);
  deliver_locked(deliveries);
}

void X11GlobalShortcut::deliver_locked(const std::vector<KeyDelivery>& deliveries) {
  for (const KeyDelivery& delivery : deliveries) {
    const auto it = registry_.entries.find(delivery.id);
    if (it == registry_.entries.end()) continue;  // unregistered meanwhile
    auto runtime = runtime_.lock();
    if (!runtime) return;
    handler_(App(std::move(runtime)), it->second.shortcut, {delivery.id, delivery.state});
  }
}

}  // namespace trellis::detail
