#pragma once
// An icon in the desktop's notification area with a menu. The application
// keeps a built icon until the process ends.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "context/icon_image.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/tray/menu.hpp"

namespace trellis {

// A pick in the tray icon's menu: the id the item was created with.
struct MenuEvent {
  std::string id;
};

using MenuEventHandler = std::function<void(const App&, const MenuEvent&)>;

namespace detail {
struct TrayIconState;
}

class TrayIcon {
 public:
  explicit TrayIcon(std::shared_ptr<detail::TrayIconState> state) : state_(std::move(state)) {}
  [[nodiscard]] const std::string& id() const noexcept;
  [[nodiscard]] const std::shared_ptr<detail::TrayIconState>& state() const noexcept { return state_; }

 private:
  std::shared_ptr<detail::TrayIconState> state_;
};

class TrayIconBuilder {
 public:
  // The identifier is made here: process id, "-", a counter of this process.
  TrayIconBuilder();

  [[nodiscard]] const std::string& id() const noexcept { return id_; }

  TrayIconBuilder& icon(melvo_context::IconImage icon) {
    icon_ = icon;
    return *this;
  }
  TrayIconBuilder& menu(Menu menu) {
    menu_ = std::move(menu);
    return *this;
  }
  // On by default. Off: a left click does not open the menu.
  TrayIconBuilder& show_menu_on_left_click(bool on) {
    menu_on_left_click_ = on;
    return *this;
  }
  // Called on the event-loop thread for every item the user picks.
  TrayIconBuilder& on_menu_event(MenuEventHandler handler) {
    on_menu_event_ = std::move(handler);
    return *this;
  }

  // Must run on the event-loop thread. Succeeds also when the desktop has no
  // tray host or no session bus can be reached: the icon then simply cannot
  // be shown. Fails when the icon's picture data does not fit its size.
  std::expected<TrayIcon, Error> build(const App& app) &&;

 private:
  std::string id_;
  std::optional<melvo_context::IconImage> icon_;
  std::optional<Menu> menu_;
  bool menu_on_left_click_ = true;
  MenuEventHandler on_menu_event_;
};

}  // namespace trellis
