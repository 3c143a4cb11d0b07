#include "trellis/linux/x11_global_shortcut.hpp"

#include <X11/XKBlib.h>

#include <cerrno>
#include <utility>

#include "trellis/error.hpp"
#include "trellis/loop_call.hpp"
#include "trellis/runtime.hpp"
#include "trellis/linux/shortcut_keysym.hpp"
#include "trellis/linux/x11_error_trap.hpp"
#include "trellis/linux/x11_key_watch.hpp"
#include "trellis/linux/x11_modifier_masks.hpp"
#include "trellis/thread.hpp"

namespace trellis::detail {

namespace {

constexpr unsigned modifier_bits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

std::string already_registered(const Shortcut& shortcut) { return "HotKey already registered: " + text_form(shortcut); }

std::string unregister_failed(const Shortcut& shortcut) { return "Failed to unregister hotkey: " + text_form(shortcut); }

}  // namespace

std::string no_x11_display_message() {
  return "Operation not supported: global shortcuts need an X11 display (X11 or XWayland) (os error " +
         std::to_string(ENOTSUP) + ")";
}

X11GlobalShortcut::X11GlobalShortcut(std::weak_ptr<Runtime> runtime, ShortcutHandler handler, Display* display)
    : runtime_(std::move(runtime)), handler_(std::move(handler)), display_(display) {
  if (display_ == nullptr) return;
  display_name_ = DisplayString(display_);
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

bool X11GlobalShortcut::handle_key_event(const XKeyEvent& event) {
  const unsigned keycode = event.keycode;
  std::unique_lock lock(registry_.mutex);
  if (event.type == KeyRelease) {
    for (const auto& [id, entry] : registry_.entries) {
      if (entry.keycode != keycode) continue;
      presses_.release(keycode);
      return true;
    }
    return false;
  }
  if (event.type != KeyPress) return false;
  const Grab* match = nullptr;
  for (const auto& [id, entry] : registry_.entries) {
    if (entry.keycode == keycode && (event.state & modifier_bits & ~entry.lock_bits) == entry.modifiers) {
      match = &entry;
      break;
    }
  }
  if (match == nullptr) return false;
  if (!presses_.press(keycode)) return true;  // a held key repeating
  const std::uint64_t seen = presses_.count(keycode);
  const Shortcut shortcut = match->shortcut;
  if (auto runtime = runtime_.lock()) handler_(App(std::move(runtime)), shortcut, {shortcut.id, ShortcutState::Pressed});
  lock.unlock();
  watch_press(shortcut, keycode, seen);
  return true;
}

void X11GlobalShortcut::watch_press(const Shortcut& shortcut, unsigned keycode, std::uint64_t seen) {
  auto watch = spawn({"shortcut-watch", 0}, [self = shared_from_this(), id = shortcut.id, keycode, seen] {
    watch_key_until_up(self->display_name_, keycode, self->presses_, seen);
    self->deliver(id, ShortcutState::Released);
  });
  if (watch) return;  // detached: nobody waits for it
  // Without a watch the press would never end.
  presses_.release(keycode);
  deliver(shortcut.id, ShortcutState::Released);
}

void X11GlobalShortcut::deliver(std::uint32_t id, ShortcutState state) {
  registry_.deliver(runtime_, handler_, id, state);
}

}  // namespace trellis::detail
