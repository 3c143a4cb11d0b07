// The tray on Win32 under Wine: the notification-area icon with the default
// window icon, its popup menu with the three items, shown on a right click
// only, and item texts that change in the shown menu.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "trellis/tray/menu.hpp"
#include "trellis/tray/menu_item.hpp"
#include "trellis/tray/tray_icon.hpp"
#include "trellis/win32/message_loop.hpp"
#include "trellis/win32/tray_icon_state.hpp"
#include "trellis/win32/tray_menu.hpp"

namespace {

using trellis::detail::tray_callback_message;
using trellis::detail::tray_icon_state;

// Each test gets a fresh runtime with no hooks, plus the three menu items as id and text pairs.
class Tray : public testing::Test {
 protected:
  void SetUp() override {
    auto started = trellis::detail::start_runtime(melvo_context::build_app_context({}), {}, {});
    ASSERT_TRUE(started.has_value());
    app.emplace(*started);
    for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
             {"goster", "Goster"}, {"mik", "Mikrofonu kapat"}, {"cik", "Cik"}}) {
      // The final true makes the item enabled; the TrayMenu test shows that false gives a disabled
      // entry.
      items.push_back(trellis::MenuItem::create(*app, id, text, true).value());
    }
  }

  // Builds the icon from the app's default window icon and a menu of the three items. Each menu
  // event appends the picked item's id to picked.
  trellis::TrayIcon build(bool menu_on_left_click) {
    trellis::TrayIconBuilder builder;
    builder.icon(*app->default_window_icon())
        .menu(trellis::Menu::with_items(*app, items).value())
        .show_menu_on_left_click(menu_on_left_click)
        .on_menu_event([this](const trellis::App&, const trellis::MenuEvent& event) { picked.push_back(event.id); });
    // build is called on an rvalue, so the builder is used up here.
    return std::move(builder).build(*app).value();
  }

  // Reads an item's text by its command into a 64-character buffer, so texts longer than 63
  // characters come back cut short.
  static std::wstring popup_text(HMENU popup, UINT command) {
    wchar_t text[64] = {};
    GetMenuStringW(popup, command, text, 64, MF_BYCOMMAND);
    return text;
  }

  std::optional<trellis::App> app;
  std::vector<trellis::MenuItem> items;
  std::vector<std::string> picked;
};

TEST_F(Tray, IconIsAddedWithTheDefaultWindowIconAndTheMenuOfTheThreeItems) {
  const trellis::TrayIcon icon = build(false);
  // The id is the process id, a dash, and a number.
  EXPECT_TRUE(std::regex_match(icon.id(), std::regex(std::to_string(GetCurrentProcessId()) + "-[0-9]+")));
  const auto& state = tray_icon_state(icon);
  EXPECT_TRUE(state.added);
  ASSERT_NE(state.icon, nullptr);
  ICONINFO info{};
  // GetIconInfo hands back copies of the icon's bitmaps, which the caller must delete, as is done
  // below.
  ASSERT_TRUE(GetIconInfo(state.icon, &info));
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof(colour), &colour);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // The notification area knows the icon: it can be changed.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = state.window;
  data.uID = state.icon_id;
  // NIM_MODIFY with no flags set succeeds only if the shell already has an icon for this window
  // and icon id.
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));

  ASSERT_NE(state.popup, nullptr);
  ASSERT_EQ(GetMenuItemCount(state.popup), 3);
  const std::vector<std::wstring> texts{L"Goster", L"Mikrofonu kapat", L"Cik"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const UINT command = GetMenuItemID(state.popup, i);
    // Commands start at 1 in item order, so item i gets command i + 1. Command 0 is left free for
    // a dismissed menu.
    EXPECT_EQ(command, static_cast<UINT>(i + 1));
    EXPECT_EQ(popup_text(state.popup, command), texts[static_cast<std::size_t>(i)]);
    // Neither greyed nor disabled, because all three items were created enabled.
    EXPECT_EQ(GetMenuState(state.popup, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
  }
}

TEST_F(Tray, TheMicrophoneItemsNewTextShowsInTheMenu) {
  const trellis::TrayIcon icon = build(false);
  ASSERT_TRUE(items[1].set_text("Mikrofonu ac").has_value());
  // The microphone item is the second one, so its command is 2.
  EXPECT_EQ(popup_text(tray_icon_state(icon).popup, 2), L"Mikrofonu ac");
  ASSERT_TRUE(items[1].set_text("Mikrofonu kapat").has_value());
  EXPECT_EQ(popup_text(tray_icon_state(icon).popup, 2), L"Mikrofonu kapat");
}

// While the menu is shown, its loop runs this thread's timers: one looks
// for the menu and picks the second item with the keyboard.
std::vector<int>* seen_items = nullptr;

// "#32768" is the system's class for menu windows. The timer is killed on its first tick that
// finds the menu shown, so the keys are posted only once.
void CALLBACK pick_second_item(HWND owner, UINT, UINT_PTR timer, DWORD) {
  HWND menu = FindWindowW(L"#32768", nullptr);
  if (menu == nullptr || !IsWindowVisible(menu)) return;
  KillTimer(owner, timer);
  auto* popup = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
  seen_items->push_back(popup != nullptr ? GetMenuItemCount(popup) : -1);
  // The menu's modal loop reads these keys from the thread's queue: the first Down selects the
  // first item, the second Down selects the second, and Enter picks it.
  for (int key : {VK_DOWN, VK_DOWN, VK_RETURN}) PostMessageW(owner, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

TEST_F(Tray, RightClickShowsTheMenuAndAPickGivesTheItemsId) {
  const trellis::TrayIcon icon = build(false);
  const auto& state = tray_icon_state(icon);
  std::vector<int> shown;
  seen_items = &shown;

  // Sends the notification-area message for this icon id with the mouse message in lParam. A left
  // button release opens no menu, because the icon was built with show_menu_on_left_click false.
  SendMessageW(state.window, tray_callback_message, state.icon_id, WM_LBUTTONUP);
  EXPECT_EQ(picked, std::vector<std::string>{});  // no menu: nothing to pick

  // Ticks every 50 ms, but only while the menu's own loop runs. The SendMessageW below returns
  // only once the menu has closed, so shown and picked are complete on the next line.
  SetTimer(state.window, 1, 50, pick_second_item);
  SendMessageW(state.window, tray_callback_message, state.icon_id, WM_RBUTTONUP);
  EXPECT_EQ(shown, std::vector<int>{3});
  EXPECT_EQ(picked, std::vector<std::string>{"mik"});
  // Cleared so that no later timer writes into this test's vector after it is gone.
  seen_items = nullptr;
}

TEST(TrayMenu, ItemsBecomeCommandsInTheirOrderAndCommandsNameTheirItems) {
  auto app = trellis::detail::start_runtime(melvo_context::build_app_context({}), {}, {}).value();
  std::vector<trellis::MenuItem> items{trellis::MenuItem::create(app, "goster", "Goster", true).value(),
                                       trellis::MenuItem::create(app, "mik", "Mikrofonu kapat", false).value()};
  const trellis::Menu menu = trellis::Menu::with_items(app, items).value();
  const auto entries = trellis::detail::tray_menu_entries(menu);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].command, 1u);
  EXPECT_EQ(entries[0].text, L"Goster");
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(entries[1].command, 2u);
  EXPECT_EQ(entries[1].text, L"Mikrofonu kapat");
  EXPECT_FALSE(entries[1].enabled);
  // picked_item_id turns a command back into its item's id; 0 and any command past the last item
  // give nullopt.
  EXPECT_EQ(trellis::detail::picked_item_id(menu, 1), "goster");
  EXPECT_EQ(trellis::detail::picked_item_id(menu, 2), "mik");
  EXPECT_EQ(trellis::detail::picked_item_id(menu, 0), std::nullopt);  // dismissed
  EXPECT_EQ(trellis::detail::picked_item_id(menu, 3), std::nullopt);
}

}  // namespace
