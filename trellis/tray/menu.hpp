#pragma once
// A menu: its items in the order shown. The items are shared with whoever
// else holds them, so a text set through any handle shows in the menu.
#include <expected>
#include <utility>
#include <vector>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/tray/menu_item.hpp"

namespace trellis {

class Menu {
 public:
  // Must run on the event-loop thread, like the items' creation.
  static std::expected<Menu, Error> with_items(const App& app, std::vector<MenuItem> items) {
    if (!app.on_loop_thread()) return std::unexpected(Error{"menus are made on the event-loop thread"});
    return Menu(std::move(items));
  }

  [[nodiscard]] const std::vector<MenuItem>& items() const noexcept { return items_; }

 private:
  explicit Menu(std::vector<MenuItem> items) : items_(std::move(items)) {}
  std::vector<MenuItem> items_;
};

}  // namespace trellis
