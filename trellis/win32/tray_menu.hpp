#pragma once
// The tray icon's menu as a system popup menu: one command per item, in the
// items' order, with the items' texts; the item a command stands for.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "trellis/tray/menu.hpp"

namespace trellis::detail {

// Commands start here: 0 is what a dismissed menu answers.
inline constexpr UINT first_tray_command = 1;

struct TrayMenuEntry {
  UINT command;
  std::wstring text;
  bool enabled;
};

std::vector<TrayMenuEntry> tray_menu_entries(const Menu& menu);

// The caller owns the menu (DestroyMenu).
HMENU create_popup_menu(const std::vector<TrayMenuEntry>& entries);

// Sets the text of the item that stands for command.
void set_popup_menu_text(HMENU menu, UINT command, const std::wstring& text);

// The id of the item command stands for; nothing for a dismissed menu.
std::optional<std::string> picked_item_id(const Menu& menu, UINT command);

}  // namespace trellis::detail
