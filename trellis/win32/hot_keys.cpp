#include "trellis/win32/hot_keys.hpp"

#include <thread>

#include "trellis/callback_edge.hpp"
#include "trellis/loop_call.hpp"
#include "trellis/thread.hpp"
#include "trellis/win32/system_error.hpp"
#include "trellis/win32/virtual_key.hpp"

namespace trellis::detail {

namespace {

constexpr wchar_t hot_key_class[] = L"trellis-hot-keys";

std::string already_registered(const Shortcut& shortcut) { return "HotKey already registered: " + text_form(shortcut); }

std::string unregister_failed(const Shortcut& shortcut) { return "Failed to unregister hotkey: " + text_form(shortcut); }

LRESULT CALLBACK hot_key_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* hot_keys = reinterpret_cast<Win32HotKeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_HOTKEY && hot_keys != nullptr) {
    hot_keys->handle_hot_key(static_cast<std::uint32_t>(wparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool key_down_or_pressed(unsigned virtual_key) {
  const auto state = static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(virtual_key)));
  return (state & 0x8001u) != 0;
}

}  // namespace

void watch_key_until_up(unsigned virtual_key, const KeyQuery& query, std::chrono::milliseconds interval) {
  while (query(virtual_key)) std::this_thread::sleep_for(interval);
}

std::string registration_error(const Shortcut& shortcut, unsigned long code) {
  if (code == ERROR_HOTKEY_ALREADY_REGISTERED) return already_registered(shortcut);
  return system_error_message(code);
}

Win32HotKeys::Win32HotKeys(std::weak_ptr<Runtime> runtime, ShortcutHandler handler)
    : runtime_(std::move(runtime)), handler_(std::move(handler)) {}

std::expected<std::shared_ptr<Win32HotKeys>, Error> Win32HotKeys::create(std::weak_ptr<Runtime> runtime,
                                                                         ShortcutHandler handler) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = hot_key_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = hot_key_class;
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(Error{"cannot register the hot keys' window class: " + system_error_message(GetLastError())});
  }
  HWND window = CreateWindowExW(0, hot_key_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  if (window == nullptr) {
    return std::unexpected(Error{"cannot create the hot keys' window: " + system_error_message(GetLastError())});
  }
  auto hot_keys = std::make_shared<Win32HotKeys>(std::move(runtime), std::move(handler));
  hot_keys->window_ = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hot_keys.get()));
  return hot_keys;
}

Win32HotKeys::~Win32HotKeys() {
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  // Only the owning thread can destroy it; the system does at the end.
  DestroyWindow(window_);
}

std::expected<void, std::string> Win32HotKeys::register_shortcut(const Shortcut& shortcut) {
  return call_on_loop(runtime_, [self = shared_from_this(), shortcut] { return self->add(shortcut); });
}

std::expected<void, std::string> Win32HotKeys::unregister_shortcut(const Shortcut& shortcut) {
  return call_on_loop(runtime_, [self = shared_from_this(), shortcut] { return self->remove(shortcut); });
}

bool Win32HotKeys::is_registered(const Shortcut& shortcut) const { return registry_.is_registered(shortcut); }

std::expected<void, std::string> Win32HotKeys::add(const Shortcut& shortcut) {
  const auto virtual_key = detail::virtual_key(shortcut.key);
  if (!virtual_key) {
    return std::unexpected("Unable to register hotkey: Unknown VKCode for " + std::string(key_name(shortcut.key)));
  }
  {
    std::lock_guard lock(registry_.mutex);
    if (registry_.entries.contains(shortcut.id)) return std::unexpected(already_registered(shortcut));
  }
  const UINT modifiers = hot_key_modifiers(shortcut.modifiers) | MOD_NOREPEAT;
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
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    std::unique_lock lock(registry_.mutex);
    const auto it = registry_.entries.find(id);
    if (it == registry_.entries.end()) return;
    const Entry entry = it->second;
    handler_(App(runtime), entry.shortcut, {id, ShortcutState::Pressed});
    lock.unlock();
    watch_press(id, entry.virtual_key);
  });
}

void Win32HotKeys::watch_press(std::uint32_t id, unsigned virtual_key) {
  auto watch = spawn({"shortcut-watch", 0}, [self = shared_from_this(), id, virtual_key] {
    watch_key_until_up(virtual_key, key_down_or_pressed);
    self->deliver(id, ShortcutState::Released);
  });
  if (watch) return;  // detached: nobody waits for it
  // Without a watch the press would never end.
  deliver(id, ShortcutState::Released);
}

void Win32HotKeys::deliver(std::uint32_t id, ShortcutState state) {
  registry_.deliver(runtime_, handler_, id, state);
}

}  // namespace trellis::detail
