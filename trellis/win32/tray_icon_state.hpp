#pragma once
// A tray icon in the notification area: its hidden window receives the
// icon's mouse messages and shows the menu. Event-loop thread only.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "trellis/tray/menu.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/tray/tray_icon.hpp"

namespace trellis::detail {

// The message the notification area sends the icon's window.
inline constexpr UINT tray_callback_message = WM_APP + 10;

struct TrayIconState {
  std::string id;
  std::weak_ptr<Runtime> runtime;
  HWND window = nullptr;
  UINT icon_id = 0;
  HICON icon = nullptr;
  std::optional<Menu> menu;
  HMENU popup = nullptr;
  bool menu_on_left_click = true;
  MenuEventHandler on_menu_event;
  bool added = false;  // the notification area holds the icon

  ~TrayIconState();
};

[[nodiscard]] const TrayIconState& tray_icon_state(const TrayIcon& icon);

}  // namespace trellis::detail
