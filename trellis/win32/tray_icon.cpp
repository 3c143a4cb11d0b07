/*
 * Puts an icon in the notification area and pops up its menu. TrayIconBuilder::build fills a
 * shared TrayIconState, creates a hidden window whose user data points at that state, and
 * registers the icon with the shell. The window procedure turns the shell's mouse messages into a
 * popup menu inside the runtime's callback edge, and adds the icon again when the taskbar is
 * recreated. A picked command is mapped back to a menu item id and handed to on_menu_event. The
 * state's destructor removes the shell entry, then frees the window, menu and icon.
 */
#include "trellis/tray/tray_icon.hpp"

#include <windows.h>

#include <shellapi.h>

#include <atomic>

#include "trellis/app/callback_edge.hpp"
#include "trellis/tray/menu_item_state.hpp"
#include "trellis/win32/icon_handle.hpp"
#include "trellis/win32/tray_icon_state.hpp"
#include "trellis/win32/tray_menu.hpp"
#include "trellis/win32/wide_text.hpp"

namespace trellis {

namespace detail {

namespace {

constexpr wchar_t tray_class[] = L"trellis-tray";

// The shell identifies an icon by the pair of window and uID, so adding and deleting both build
// their record here and must agree on them. NIF_ICON is set only when a picture was created.
NOTIFYICONDATAW notify_data(const TrayIconState& state) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = state.window;
  data.uID = state.icon_id;
  // No tooltip: only the picture and the mouse messages.
  data.uFlags = NIF_MESSAGE | (state.icon != nullptr ? NIF_ICON : 0u);
  data.uCallbackMessage = tray_callback_message;
  data.hIcon = state.icon;
  return data;
}

// added records whether the shell took the icon; the destructor deletes only in that case. This is
// also called again on each TaskbarCreated broadcast.
void add_icon(TrayIconState& state) {
  NOTIFYICONDATAW data = notify_data(state);
  state.added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

// With TPM_RETURNCMD the chosen command comes back as the result instead of a posted WM_COMMAND. A
// dismissed menu returns 0, which picked_item_id maps to nothing. The handler runs only while the
// runtime is still alive.
void show_menu(TrayIconState& state) {
  if (state.popup == nullptr || !state.menu) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without the foreground the menu would not close when the user clicks
  // elsewhere.
  SetForegroundWindow(state.window);
  const UINT command = static_cast<UINT>(TrackPopupMenu(state.popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                        cursor.x, cursor.y, 0, state.window, nullptr));
  PostMessageW(state.window, WM_NULL, 0, 0);
  const auto id = picked_item_id(*state.menu, command);
  auto runtime = state.runtime.lock();
  if (id && runtime && state.on_menu_event) state.on_menu_event(App(runtime), MenuEvent{*id});
}

// Registered once per process in a function-local static, so every tray window compares against
// the same number.
UINT taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// The user data is null before build stores the state pointer and after the destructor clears it;
// those messages go to DefWindowProcW. The mouse message arrives in lparam: right-button up always
// opens the menu, and left-button up opens it only when menu_on_left_click is set.
LRESULT CALLBACK tray_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<TrayIconState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  auto runtime = state->runtime.lock();
  if (message == tray_callback_message && runtime) {
    const auto mouse = static_cast<UINT>(lparam);
    at_callback_edge(*runtime, [&] {
      if (mouse == WM_RBUTTONUP || (mouse == WM_LBUTTONUP && state->menu_on_left_click)) show_menu(*state);
    });
    return 0;
  }
  if (message == taskbar_created_message()) {
    // The notification area came back (or came at last): show the icon there.
    add_icon(*state);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The process id plus a per-process counter, so a process with id 4120 hands out 4120-1, then
// 4120-2. The counter is atomic because builders may be constructed on any thread.
std::string next_tray_id() {
  static std::atomic<unsigned> counter{0};
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

// Starts at 1 and grows for each icon built in the process.
UINT next_icon_id() {
  static std::atomic<UINT> counter{0};
  return ++counter;
}

}  // namespace

// The shell entry is deleted while the window it names still exists. Clearing the user data first
// means any message that still arrives falls through to DefWindowProcW instead of reaching a dying
// state.
TrayIconState::~TrayIconState() {
  if (added) {
    NOTIFYICONDATAW data = notify_data(*this);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (window != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  if (popup != nullptr) DestroyMenu(popup);
  if (icon != nullptr) DestroyIcon(icon);
}

// Precondition: the icon holds a state.
const TrayIconState& tray_icon_state(const TrayIcon& icon) { return *icon.state(); }

}  // namespace detail

const std::string& TrayIcon::id() const noexcept { return state_->id; }

TrayIconBuilder::TrayIconBuilder() : id_(detail::next_tray_id()) {}

// Any early return drops the only reference to state, and its destructor frees whatever had been
// created up to that point.
std::expected<TrayIcon, Error> TrayIconBuilder::build(const App& app) && {
  if (!app.on_loop_thread()) return std::unexpected(Error{"tray icons are made on the event-loop thread"});
  auto state = std::make_shared<detail::TrayIconState>();
  state->id = id_;
  state->runtime = app.runtime();
  state->icon_id = detail::next_icon_id();
  state->menu_on_left_click = menu_on_left_click_;
  state->on_menu_event = std::move(on_menu_event_);
  if (icon_) {
    auto handle = detail::create_icon(*icon_);
    if (!handle) return std::unexpected(Error{"tray icon: " + handle.error()});
    state->icon = *handle;
  }

  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = detail::tray_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = detail::tray_class;
  // The result is ignored: after the first icon, registration fails because the class already
  // exists, and the existing class is used.
  RegisterClassExW(&type);  // a second icon finds it registered
  // A hidden top-level window: the menu needs one that can be in front.
  state->window = CreateWindowExW(WS_EX_TOOLWINDOW, detail::tray_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  type.hInstance, nullptr);
  if (state->window == nullptr) return std::unexpected(Error{"tray icon: cannot create its window"});
  // Stored only after creation, so messages sent during CreateWindowExW see null and take the
  // default path.
  SetWindowLongPtrW(state->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));

  if (menu_) {
    state->menu = std::move(*menu_);
    // Commands are numbered the same way as tray_menu_entries: the first item gets
    // first_tray_command, the next one more. The loop below must count in the same order so each
    // text change reaches its own entry.
    state->popup = detail::create_popup_menu(detail::tray_menu_entries(*state->menu));
    // New texts show in the popup menu.
    UINT command = detail::first_tray_command;
    for (const MenuItem& item : state->menu->items()) {
      // A weak reference, so an item's callback does not keep the icon alive; once the state is
      // gone the callback does nothing.
      std::weak_ptr<detail::TrayIconState> weak = state;
      item.state()->on_change.push_back([weak, command](const detail::MenuItemState& changed) {
        if (auto alive = weak.lock(); alive && alive->popup != nullptr) {
          detail::set_popup_menu_text(alive->popup, command, detail::to_wide(changed.current_text()));
        }
      });
      ++command;
    }
  }
  // Without a notification area yet the icon shows once one announces itself.
  detail::add_icon(*state);
  app.runtime()->tray_icons.push_back(state);
  return TrayIcon(std::move(state));
}

}  // namespace trellis
