#pragma once
// Global shortcuts on Win32: hot keys registered with the system, with its
// no-repeat option, for a message-only window of the event-loop thread.
// Presses arrive there as hot-key messages and are delivered on the loop's
// thread; each press is then watched on a thread of its own, which polls
// the main key every 50 ms and delivers the release once it is up.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "trellis/global_shortcut.hpp"
#include "trellis/runtime.hpp"
#include "trellis/shortcut_registry.hpp"

namespace trellis::detail {

inline constexpr std::chrono::milliseconds key_watch_interval{50};

// What the system answers about a key: down now, or pressed since the
// previous question (GetAsyncKeyState).
using KeyQuery = std::function<bool(unsigned virtual_key)>;

// Asks at once and then every interval while the key is down or was pressed
// again since the previous question; returns when it is neither.
void watch_key_until_up(unsigned virtual_key, const KeyQuery& query,
                        std::chrono::milliseconds interval = key_watch_interval);

// The message of a registration that the system refused with code.
std::string registration_error(const Shortcut& shortcut, unsigned long code);

class Win32HotKeys final : public ShortcutRegistrar, public std::enable_shared_from_this<Win32HotKeys> {
 public:
  // On the event-loop thread: the hot keys' window belongs to it.
  static std::expected<std::shared_ptr<Win32HotKeys>, Error> create(std::weak_ptr<Runtime> runtime,
                                                                    ShortcutHandler handler);
  ~Win32HotKeys() override;
  Win32HotKeys(const Win32HotKeys&) = delete;
  Win32HotKeys& operator=(const Win32HotKeys&) = delete;

  std::expected<void, std::string> register_shortcut(const Shortcut& shortcut) override;
  std::expected<void, std::string> unregister_shortcut(const Shortcut& shortcut) override;
  [[nodiscard]] bool is_registered(const Shortcut& shortcut) const override;

  // A hot-key message, on the event-loop thread.
  void handle_hot_key(std::uint32_t id);

  Win32HotKeys(std::weak_ptr<Runtime> runtime, ShortcutHandler handler);

 private:
  struct Entry {
    Shortcut shortcut;
    unsigned virtual_key;
  };

  std::expected<void, std::string> add(const Shortcut& shortcut);
  std::expected<void, std::string> remove(const Shortcut& shortcut);
  void watch_press(std::uint32_t id, unsigned virtual_key);
  void deliver(std::uint32_t id, ShortcutState state);

  std::weak_ptr<Runtime> runtime_;
  ShortcutHandler handler_;
  HWND window_ = nullptr;

  ShortcutRegistry<Entry> registry_;
};

}  // namespace trellis::detail
