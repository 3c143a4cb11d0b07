/*
 * Turns a tray menu into a system popup menu and back. Items get consecutive commands from
 * first_tray_command in their order, and picked_item_id inverts that numbering.
 */
#include "trellis/win32/tray_menu.hpp"

#include "trellis/win32/wide_text.hpp"

namespace trellis::detail {

std::vector<TrayMenuEntry> tray_menu_entries(const Menu& menu) {
  std::vector<TrayMenuEntry> entries;
  UINT command = first_tray_command;
  for (const MenuItem& item : menu.items()) {
    entries.push_back(TrayMenuEntry{command++, to_wide(item.text()), item.enabled()});
  }
  return entries;
}

HMENU create_popup_menu(const std::vector<TrayMenuEntry>& entries) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return nullptr;
  for (const TrayMenuEntry& entry : entries) {
    const auto flags = static_cast<UINT>(MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED));
    AppendMenuW(popup, flags, entry.command, entry.text.c_str());
  }
  return popup;
}

void set_popup_menu_text(HMENU menu, UINT command, const std::wstring& text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STRING;
  // dwTypeData takes a non-const pointer, so a local copy is handed over.
  std::wstring copy = text;
  info.dwTypeData = copy.data();
  SetMenuItemInfoW(menu, command, FALSE, &info);
}

std::optional<std::string> picked_item_id(const Menu& menu, UINT command) {
  const auto& items = menu.items();
  // The first test keeps the unsigned subtraction from wrapping. With three items, command 3 gives
  // index 2, while 0 (dismissed) or 4 give nothing.
  if (command < first_tray_command || command - first_tray_command >= items.size()) return std::nullopt;
  return items[command - first_tray_command].id();
}

}  // namespace trellis::detail
