/*
 * Runs the hot-key facility across three kinds of thread. create starts the facility's thread,
 * which builds a message-only window pointing back at the object and reports it through a promise.
 * Registrations called on the event-loop thread are carried out on the facility's thread by a
 * synchronous message. Hot-key and key-up messages on that thread feed presses_, and the resulting
 * deliveries are posted to the event loop in batches. Watch threads hold a share of the facility,
 * while its own thread holds only a raw pointer, which the destructor cuts off through the
 * window's user data.
 */
#include "trellis/win32/hot_keys.hpp"

#include <utility>

#include "trellis/shortcuts/key_watch.hpp"
#include "trellis/shortcuts/loop_call.hpp"
#include "trellis/win32/system_error.hpp"
#include "trellis/win32/virtual_key.hpp"

namespace trellis::detail {

namespace {

constexpr wchar_t hot_key_class[] = L"trellis-hot-keys";
// A watch found its press's key up: wparam is the key.
constexpr UINT key_up_message = WM_APP + 1;
// Work for the facility's thread: lparam points to a std::function<void()>.
constexpr UINT run_message = WM_APP + 2;

std::string already_registered(const Shortcut& shortcut) { return "HotKey already registered: " + text_form(shortcut); }

std::string unregister_failed(const Shortcut& shortcut) { return "Failed to unregister hotkey: " + text_form(shortcut); }

// Only the facility's three messages are forwarded, and only while the user data points at a
// facility. It is zero before run_thread sets it and after the destructor clears it.
LRESULT CALLBACK hot_key_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* hot_keys = reinterpret_cast<Win32HotKeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (hot_keys != nullptr && (message == WM_HOTKEY || message == key_up_message || message == run_message)) {
    hot_keys->handle_message(message, wparam, lparam);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::optional<bool> key_down_or_pressed(unsigned virtual_key) {
  const auto state = static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(virtual_key)));
  // The high bit means the key is down now, the low bit that it was pressed since the previous
  // call; either counts as down.
  return (state & 0x8001u) != 0;
}

// Any code but the already-registered one gets the system's own text; that one reads like a
// duplicate in the registry.
std::string registration_error(const Shortcut& shortcut, unsigned long code) {
  if (code == ERROR_HOTKEY_ALREADY_REGISTERED) return already_registered(shortcut);
  return system_error_message(code);
}

Win32HotKeys::Win32HotKeys(std::weak_ptr<Runtime> runtime, ShortcutHandler handler)
    : runtime_(std::move(runtime)), handler_(std::move(handler)) {}

std::expected<std::shared_ptr<Win32HotKeys>, Error> Win32HotKeys::create(std::weak_ptr<Runtime> runtime,
                                                                         ShortcutHandler handler) {
  auto hot_keys = std::make_shared<Win32HotKeys>(std::move(runtime), std::move(handler));
  auto started = std::make_shared<std::promise<std::expected<HWND, Error>>>();
  auto window = started->get_future();
  // The thread holds no share of the facility: the facility's end ends it.
  auto thread = spawn({"shortcut-keys", 0}, [raw = hot_keys.get(), started] { raw->run_thread(*started); });
  if (!thread) return std::unexpected(Error{"cannot start the hot keys' thread: " + thread.error()});
  // Blocks until run_thread has set the promise with either the window or the reason it could not
  // be made.
  auto made = window.get();
  if (!made) {
    // The thread returned right after reporting the failure, so this join does not wait on a
    // message loop.
    std::move(*thread).join();
    return std::unexpected(made.error());
  }
  hot_keys->window_ = *made;
  // The destructor needs this id to post its quit and to tell whether it is running on that
  // thread.
  hot_keys->thread_id_ = GetWindowThreadProcessId(*made, nullptr);
  hot_keys->thread_.emplace(std::move(*thread));
  return hot_keys;
}

void Win32HotKeys::run_thread(std::promise<std::expected<HWND, Error>>& started) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = hot_key_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = hot_key_class;
  // A class left registered by an earlier facility of this process is reused.
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    started.set_value(
        std::unexpected(Error{"cannot register the hot keys' window class: " + system_error_message(GetLastError())}));
    return;
  }
  HWND window = CreateWindowExW(0, hot_key_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  if (window == nullptr) {
    started.set_value(
        std::unexpected(Error{"cannot create the hot keys' window: " + system_error_message(GetLastError())}));
    return;
  }
  // Set before the window is reported, so every message sent once create returns reaches the
  // facility.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  started.set_value(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  // The facility may be gone by now: only the window is left to end.
  DestroyWindow(window);
}

Win32HotKeys::~Win32HotKeys() {
  if (!thread_) return;
  // The window then calls on nobody; the quit ends the thread's loop.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  // If the last share is dropped on the facility's own thread, joining would wait for itself; it
  // is detached, and its loop ends after the current message.
  if (GetCurrentThreadId() == thread_id_) {
    std::move(*thread_).detach();
  } else {
    (void)std::move(*thread_).join();
  }
}

std::expected<void, std::string> Win32HotKeys::register_shortcut(const Shortcut& shortcut) {
  return call_on_loop(runtime_, [self = shared_from_this(), shortcut] {
    return self->on_own_thread([&] { return self->add(shortcut); });
  });
}

std::expected<void, std::string> Win32HotKeys::unregister_shortcut(const Shortcut& shortcut) {
  return call_on_loop(runtime_, [self = shared_from_this(), shortcut] {
    return self->on_own_thread([&] { return self->remove(shortcut); });
  });
}

bool Win32HotKeys::is_registered(const Shortcut& shortcut) const { return registry_.is_registered(shortcut); }

std::expected<void, std::string> Win32HotKeys::on_own_thread(
    const std::function<std::expected<void, std::string>()>& work) {
  // Hot keys belong to the thread of their window. It never waits for the
  // loop, so the loop can wait for it.
  std::expected<void, std::string> result = std::unexpected(std::string(shortcut_reply_lost_text));
  std::function<void()> task = [&] { result = work(); };
  // SendMessageW to another thread's window blocks until the procedure returns, so task and result
  // on this stack stay valid while it runs.
  SendMessageW(window_, run_message, 0, reinterpret_cast<LPARAM>(&task));
  return result;
}

void Win32HotKeys::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // Null while the facility is being destroyed: its thread is about to end.
  const auto self = weak_from_this().lock();
  // Holding self keeps the facility whole for the rest of this message; if it is the last share,
  // the destructor then runs here, on the facility's thread.
  if (!self) return;
  if (message == WM_HOTKEY) {
    handle_hot_key(static_cast<std::uint32_t>(wparam));
  } else if (message == key_up_message) {
    hand_over(presses_.release(static_cast<unsigned>(wparam)));
  } else if (message == run_message) {
    (*reinterpret_cast<std::function<void()>*>(lparam))();
  }
}

std::expected<void, std::string> Win32HotKeys::add(const Shortcut& shortcut) {
  const auto virtual_key = detail::virtual_key(shortcut.key);
  if (!virtual_key) {
    return std::unexpected("Unable to register hotkey: Unknown VKCode for " + std::string(key_name(shortcut.key)));
  }
  {
    std::lock_guard lock(registry_.mutex);
    // A duplicate id is refused before the system is asked; the lock is not held during
    // RegisterHotKey.
    if (registry_.entries.contains(shortcut.id)) return std::unexpected(already_registered(shortcut));
  }
  const UINT modifiers = hot_key_modifiers(shortcut.modifiers) | MOD_NOREPEAT;
  // The shortcut's id becomes the hot key's id, so WM_HOTKEY's wparam leads back to the registry
  // entry in handle_hot_key.
  if (RegisterHotKey(window_, static_cast<int>(shortcut.id), modifiers, *virtual_key) == FALSE) {
    return std::unexpected(registration_error(shortcut, GetLastError()));
  }
  std::lock_guard lock(registry_.mutex);
  registry_.entries.insert_or_assign(shortcut.id, Entry{shortcut, *virtual_key});
  return {};
}

std::expected<void, std::string> Win32HotKeys::remove(const Shortcut& shortcut) {
  {
    std::lock_guard lock(registry_.mutex);
    // An id missing from the registry fails with the same text as a refusal by the system.
    if (!registry_.entries.contains(shortcut.id)) return std::unexpected(unregister_failed(shortcut));
  }
  if (UnregisterHotKey(window_, static_cast<int>(shortcut.id)) == FALSE) {
    return std::unexpected(unregister_failed(shortcut));
  }
  std::lock_guard lock(registry_.mutex);
  registry_.entries.erase(shortcut.id);
  return {};
}

void Win32HotKeys::handle_hot_key(std::uint32_t id) {
  unsigned virtual_key = 0;
  {
    std::lock_guard lock(registry_.mutex);
    const auto it = registry_.entries.find(id);
    // A hot key whose entry was removed meanwhile is ignored.
    if (it == registry_.entries.end()) return;
    virtual_key = it->second.virtual_key;
  }
  auto deliveries = presses_.press(virtual_key, id);
  // A watch starts only when the last delivery is Pressed; the deliveries are handed over either
  // way.
  const bool pressed = !deliveries.empty() && deliveries.back().state == ShortcutState::Pressed;
  hand_over(std::move(deliveries));
  if (pressed) watch_press(virtual_key, id);
}

void Win32HotKeys::watch_press(unsigned virtual_key, std::uint32_t id) {
  auto watch = spawn({"shortcut-watch", 0}, [self = shared_from_this(), virtual_key, id,
                                             seen = presses_.count(virtual_key)] {
    watch_key_until_up(key_down_or_pressed, virtual_key, id, self->presses_, seen);
    // Posted rather than handled here, so the release is queued behind any WM_HOTKEY messages
    // already waiting.
    PostMessageW(self->window_, key_up_message, virtual_key, 0);
  });
  if (watch) return;  // detached: nobody waits for it
  // Without a watch the press would never end.
  presses_.end(virtual_key, id);
  PostMessageW(window_, key_up_message, virtual_key, 0);
}

void Win32HotKeys::hand_over(std::vector<KeyDelivery> deliveries) {
  if (deliveries.empty()) return;
  // With the runtime gone, the deliveries are dropped.
  auto runtime = runtime_.lock();
  if (!runtime) return;
  // One task per batch, queued in the order of the key events.
  runtime->post([self = shared_from_this(), deliveries = std::move(deliveries)] {
    // Handled in the vector's order, so the order presses_ gave is kept on the event loop.
    for (const KeyDelivery& delivery : deliveries) {
      self->registry_.deliver(self->runtime_, self->handler_, delivery.id, delivery.state);
    }
  });
}

}  // namespace trellis::detail
