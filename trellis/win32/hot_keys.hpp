#pragma once
// Global shortcuts on Win32: hot keys registered with the system, with its
// no-repeat option, for a message-only window of a thread of the facility's
// own, so that hot-key messages are read as they come, however busy the
// event loop is. Each new press is watched on a thread of its own, which
// polls the main key every 50 ms and, once it is up, posts a key-up message
// behind the hot-key messages already queued: a repeat sent before the key
// went up is read as a repeat (Wine sends them despite the no-repeat option),
// and a later press comes after the release. The presses and releases, in
// the order of KeyPresses, are handed to the event-loop thread and delivered
// there.
#include <windows.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/shortcuts/key_presses.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/shortcuts/shortcut_registry.hpp"
#include "trellis/thread/thread.hpp"

namespace trellis::detail {

// The message of a registration that the system refused with code.
std::string registration_error(const Shortcut& shortcut, unsigned long code);

// Whether the system has the key down now or pressed since the previous
// question (GetAsyncKeyState); the key watches ask it.
std::optional<bool> key_down_or_pressed(unsigned virtual_key);

class Win32HotKeys final : public ShortcutRegistrar, public std::enable_shared_from_this<Win32HotKeys> {
 public:
  // Starts the facility's thread with its window.
  static std::expected<std::shared_ptr<Win32HotKeys>, Error> create(std::weak_ptr<Runtime> runtime,
                                                                    ShortcutHandler handler);
  ~Win32HotKeys() override;
  Win32HotKeys(const Win32HotKeys&) = delete;
  Win32HotKeys& operator=(const Win32HotKeys&) = delete;

  // Registration runs on the event-loop thread, which waits for the
  // facility's thread to do the system's part.
  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override;
  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const override;

  // The facility's thread: a message of its window.
  void handle_message(UINT message, WPARAM wparam, LPARAM lparam);

  Win32HotKeys(std::weak_ptr<Runtime> runtime, ShortcutHandler handler);

 private:
  struct Entry {
    Shortcut shortcut;
    unsigned virtual_key;
  };

  void run_thread(std::promise<std::expected<HWND, Error>>& started);
  std::expected<void, std::string> on_own_thread(const std::function<std::expected<void, std::string>()>& work);
  std::expected<void, std::string> add(const Shortcut& shortcut);
  std::expected<void, std::string> remove(const Shortcut& shortcut);
  void handle_hot_key(std::uint32_t id);
  void watch_press(unsigned virtual_key, std::uint32_t id);
  void hand_over(std::vector<KeyDelivery> deliveries);

  std::weak_ptr<Runtime> runtime_;
  ShortcutHandler handler_;
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::optional<JoinHandle<void>> thread_;

  ShortcutRegistry<Entry> registry_;
  // Read and written on the facility's thread; the watches end presses.
  KeyPresses presses_;
};

}  // namespace trellis::detail
