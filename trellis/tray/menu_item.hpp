#pragma once
// A menu item with an id and a text that can change. Handles are cheap copies
// that refer to the same item.
#include <expected>
#include <memory>
#include <string>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"

namespace trellis {

namespace detail {
struct MenuItemState;
}

class MenuItem {
 public:
  // Must run on the event-loop thread.
  static std::expected<MenuItem, Error> create(const App& app, std::string id, std::string text, bool enabled);

  [[nodiscard]] const std::string& id() const noexcept;
  [[nodiscard]] std::string text() const;
  [[nodiscard]] bool enabled() const noexcept;
  // Carried out on the event-loop thread; the caller waits until it is made.
  // Every menu that shows the item is told of the new text.
  std::expected<void, Error> set_text(std::string text) const;

  MenuItem(App app, std::shared_ptr<detail::MenuItemState> state) : app_(std::move(app)), state_(std::move(state)) {}
  [[nodiscard]] const std::shared_ptr<detail::MenuItemState>& state() const noexcept { return state_; }

 private:
  App app_;
  std::shared_ptr<detail::MenuItemState> state_;
};

}  // namespace trellis
