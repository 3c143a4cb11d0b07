// Windows from window settings: a top-level window of the settings' size,
// frame and behaviour. This build has no web view, so its content stays
// empty and it loads no page.
#include "trellis/app/window_builder.hpp"

#include "trellis/app/callback_edge.hpp"
#include "trellis/icon/icon_for_side.hpp"
#include "trellis/win32/engine.hpp"
#include "trellis/win32/icon_handle.hpp"
#include "trellis/win32/system_error.hpp"
#include "trellis/win32/wide_text.hpp"
#include "trellis/win32/window_style.hpp"
#include "trellis/app/window_event.hpp"

namespace trellis {

namespace {

using melvo_context::WindowSettings;

// Used when the settings name no native class.
constexpr wchar_t default_class[] = L"trellis-window";

// What a window's messages need; owned by the window, freed with it.
struct Binding {
  // Keeps the runtime alive for as long as the window can receive messages.
  std::shared_ptr<detail::Runtime> runtime;
  std::string label;
};

// A fresh Window handle is made for each event, and every listener sees the same event object, so
// one listener's close prevention is visible afterwards.
void emit_window_event(Binding& binding, WindowEvent& event) {
  Window window(App(binding.runtime), binding.label);
  for (const auto& listener : binding.runtime->hooks.window_event_listeners) listener(window, event);
}

std::optional<LRESULT> handle_message(Binding& binding, HWND window, UINT message, LPARAM lparam) {
  auto& windows = binding.runtime->engine->windows;
  switch (message) {
    case WM_CLOSE: {
      WindowEvent event;
      event.kind = WindowEvent::Kind::CloseRequested;
      emit_window_event(binding, event);
      // DestroyWindow delivers WM_DESTROY before it returns, so a close that nobody prevents emits
      // Destroyed from within this case.
      if (!event.close_prevented()) DestroyWindow(window);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto it = windows.find(binding.label);
      // After WM_DESTROY the entry is gone, and the system's default limits stand.
      if (it == windows.end()) return std::nullopt;
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const auto& state = it->second;
      // A zero limit leaves the system's default for that side.
      if (state.minimum_size.cx > 0) limits->ptMinTrackSize.x = state.minimum_size.cx;
      if (state.minimum_size.cy > 0) limits->ptMinTrackSize.y = state.minimum_size.cy;
      if (state.maximum_size.cx > 0) limits->ptMaxTrackSize.x = state.maximum_size.cx;
      if (state.maximum_size.cy > 0) limits->ptMaxTrackSize.y = state.maximum_size.cy;
      return 0;
    }
    case WM_DESTROY: {
      WindowEvent event;
      event.kind = WindowEvent::Kind::Destroyed;
      emit_window_event(binding, event);
      // Freeing the label lets a later build reuse it. The binding itself lives on until
      // WM_NCDESTROY.
      windows.erase(binding.label);
      binding.runtime->window_labels.erase(binding.label);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that arrive before WM_NCCREATE find no binding and take the default path.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* binding = reinterpret_cast<Binding*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (binding == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  // Focus changes are reported, but the default processing still runs so activation proceeds as
  // usual.
  if (message == WM_ACTIVATE) {
    detail::at_callback_edge(*binding->runtime, [&] {
      WindowEvent event;
      event.kind = LOWORD(wparam) == WA_INACTIVE ? WindowEvent::Kind::Unfocused : WindowEvent::Kind::Focused;
      emit_window_event(*binding, event);
    });
    return DefWindowProcW(window, message, wparam, lparam);
  }
  // An empty result, whether from handle_message or from the edge's fallback value, falls through
  // to DefWindowProcW below.
  const auto result = detail::at_callback_edge(*binding->runtime, std::optional<LRESULT>{},
                                               [&] { return handle_message(*binding, window, message, lparam); });
  // The last message a window gets. Clearing the user data before deleting means nothing can reach
  // the freed binding afterwards.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    delete binding;
  }
  return result ? *result : DefWindowProcW(window, message, wparam, lparam);
}

std::expected<void, Error> register_class(const std::wstring& name) {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.style = CS_HREDRAW | CS_VREDRAW;
  type.lpfnWndProc = window_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = name.c_str();
  // An existing class counts as success, so later windows with the same class name keep the first
  // registration's settings.
  if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected(Error{"cannot register the window class: " + detail::system_error_message(GetLastError())});
  }
  return {};
}

// The outer size for a content area of the given logical size.
SIZE outer_size(double width, double height, const detail::WindowStyle& look, UINT dpi) {
  // The content size in system pixels, grown by the frame and caption of the style. For example,
  // 800 by 600 at 120 dpi gives a 1000 by 750 client area before the frame is added.
  RECT frame{0, 0, detail::to_pixels(width, dpi), detail::to_pixels(height, dpi)};
  AdjustWindowRectEx(&frame, look.style, FALSE, look.ex_style);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace

std::expected<WindowBuilder, Error> WindowBuilder::from_settings(App app, WindowSettings settings) {
  // Uniqueness is not checked here: it depends on the windows that are alive when build runs.
  if (settings.window_label.empty()) return std::unexpected(Error{"a window needs a label"});
  return WindowBuilder(std::move(app), std::move(settings));
}

std::expected<Window, Error> WindowBuilder::build() && {
  auto runtime = app_.runtime();
  const std::string label = settings_.window_label;
  if (!app_.on_loop_thread()) return std::unexpected(Error{"windows are built on the event-loop thread"});
  // Labels are unique among live windows; WM_DESTROY frees them.
  if (runtime->window_labels.contains(label)) {
    return std::unexpected(Error{"a window with label `" + label + "` already exists"});
  }
  const std::wstring class_name = settings_.native_class_name ? detail::to_wide(*settings_.native_class_name)
                                                              : std::wstring(default_class);
  if (auto registered = register_class(class_name); !registered) return std::unexpected(registered.error());

  const WindowSettings& s = settings_;
  const detail::WindowStyle look = detail::window_style(s);
  // The system DPI at build time is used for sizes and positions, not the DPI of any particular
  // monitor.
  const UINT dpi = GetDpiForSystem();
  SIZE size = outer_size(s.initial_width, s.initial_height, look, dpi);
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  // Checked in order. Fullscreen covers the primary screen and ignores the initial size. Centring
  // uses the work area: with a 0 to 1920 work area and a width of 1000, x is 460. An explicit
  // position needs both coordinates; otherwise the system picks the placement.
  if (s.starts_fullscreen) {
    x = 0;
    y = 0;
    size = SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  } else if (s.centred) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + (work.right - work.left - size.cx) / 2;
    y = work.top + (work.bottom - work.top - size.cy) / 2;
  } else if (s.position_x && s.position_y) {
    x = detail::to_pixels(*s.position_x, dpi);
    y = detail::to_pixels(*s.position_y, dpi);
  }

  // The state is stored before CreateWindowExW so the window procedure can find the size limits
  // while the window is being made; its handle is filled in afterwards.
  detail::WindowState state;
  state.settings = std::move(settings_);
  state.new_window = std::move(new_window_);
  // Limits apply only when both dimensions are given, and are turned into outer sizes so that they
  // bound the content area.
  if (s.minimum_width && s.minimum_height) {
    state.minimum_size = outer_size(*state.settings.minimum_width, *state.settings.minimum_height, look, dpi);
  }
  if (state.settings.maximum_width && state.settings.maximum_height) {
    state.maximum_size = outer_size(*state.settings.maximum_width, *state.settings.maximum_height, look, dpi);
  }
  const WindowSettings& kept = state.settings;
  // The window caption, else the app name, else an empty title.
  const std::wstring title =
      detail::to_wide(kept.caption ? *kept.caption : app_.settings().app_name.value_or(""));
  runtime->engine->windows[label] = std::move(state);
  runtime->window_labels.insert(label);

  // The binding is passed to the window through lpCreateParams, and the window procedure deletes
  // it at WM_NCDESTROY.
  auto* binding = new Binding{runtime, label};
  HWND window = CreateWindowExW(look.ex_style, class_name.c_str(), title.c_str(), look.style, x, y, size.cx, size.cy,
                                nullptr, nullptr, GetModuleHandleW(nullptr), binding);
  if (window == nullptr) {
    // Read before the cleanup below, which could change the last error.
    const DWORD error = GetLastError();
    delete binding;
    runtime->engine->windows.erase(label);
    runtime->window_labels.erase(label);
    return std::unexpected(Error{"cannot create the window `" + label + "`: " + detail::system_error_message(error)});
  }
  // Looked up again because state was moved into the map.
  auto& made = runtime->engine->windows[label];
  made.window = window;
  // Only greys the system menu's Close entry; WM_CLOSE handling stays the same.
  if (!made.settings.can_close) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  if (made.settings.capture_protected) SetWindowDisplayAffinity(window, WDA_MONITOR);
  if (made.settings.keep_at_bottom) {
    SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // The small picture (title bar, taskbar) and the big one (Alt+Tab), each
  // from the program icon's size nearest to the one the system draws. The
  // icons live as long as the window, that is until the process ends.
  for (const auto& [kind, metric] : {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
    // Falls back to the app's default icon. A size with neither icon, or whose handle cannot be
    // created, is skipped.
    auto icon = icon_for_side(runtime->context.window_icons, static_cast<std::uint32_t>(GetSystemMetrics(metric)));
    if (!icon) icon = app_.default_window_icon();
    if (!icon) continue;
    if (auto handle = detail::create_icon(*icon)) {
      SendMessageW(window, WM_SETICON, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(*handle));
    }
  }
  // SW_HIDE leaves the newly created window hidden. Only a normal show also takes the foreground.
  if (look.show_command != SW_HIDE) {
    ShowWindow(window, look.show_command);
    if (look.show_command == SW_SHOWNORMAL) SetForegroundWindow(window);
  }
  return Window(app_, label);
}

}  // namespace trellis
