#pragma once
// What a menu item handle refers to. The text is read from any thread and
// changed only on the event-loop thread, which then tells the menus that show
// the item.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace trellis::detail {

struct MenuItemState {
  std::string id;
  bool enabled = true;

  mutable std::mutex text_mutex;
  std::string text;

  // Event-loop thread only; called after every change of the text (not when
  // the same text is set again).
  std::vector<std::function<void(const MenuItemState&)>> on_change;

  [[nodiscard]] std::string current_text() const {
    std::lock_guard lock(text_mutex);
    return text;
  }
};

}  // namespace trellis::detail
