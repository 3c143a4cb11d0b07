/*
 * Builds tray icons on the event-loop thread. The builder turns its icon and menu into a
 * StatusNotifierLook and a DbusMenu, then starts a StatusNotifierItem with them. The resulting
 * shared state is held both by the runtime's tray_icons list and by the returned TrayIcon.
 */
#include "trellis/tray/tray_icon.hpp"

#include <unistd.h>

#include <atomic>

#include "trellis/linux/dbus_menu.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/linux/status_notifier_item.hpp"

namespace trellis {

namespace detail {

struct TrayIconState {
  std::string id;
  std::shared_ptr<DbusMenu> menu;
  std::unique_ptr<StatusNotifierItem> item;
};

}  // namespace detail

namespace {

std::string next_tray_id() {
  static std::atomic<unsigned> counter{0};
  // Ids take the form "<pid>-<n>", e.g. "4242-3" for the third builder made in process 4242; the
  // atomic counter keeps builders on different threads from sharing an n.
  return std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

}  // namespace

const std::string& TrayIcon::id() const noexcept { return state_->id; }

TrayIconBuilder::TrayIconBuilder() : id_(next_tray_id()) {}

std::expected<TrayIcon, Error> TrayIconBuilder::build(const App& app) && {
  if (!app.on_loop_thread()) return std::unexpected(Error{"tray icons are made on the event-loop thread"});
  detail::StatusNotifierLook look;
  look.id = id_;
  look.item_is_menu = menu_on_left_click_;
  if (icon_) {
    auto pixmap = to_icon_pixmap(icon_->pixels, icon_->width, icon_->height);
    // A pixel buffer that to_icon_pixmap rejects fails the whole build, with "tray icon: " put
    // before its error.
    if (!pixmap) return std::unexpected(Error{"tray icon: " + pixmap.error()});
    look.pixmap = std::move(*pixmap);
  }
  auto state = std::make_shared<detail::TrayIconState>();
  state->id = id_;
  if (menu_) state->menu = detail::DbusMenu::create(app.runtime(), std::move(*menu_), std::move(on_menu_event_));
  state->item = detail::StatusNotifierItem::start(app.runtime(), std::move(look), state->menu);
  // The runtime's list keeps its own reference to the state, beside the one in the returned
  // TrayIcon.
  app.runtime()->tray_icons.push_back(state);
  return TrayIcon(std::move(state));
}

}  // namespace trellis
