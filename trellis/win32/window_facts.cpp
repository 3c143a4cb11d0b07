/*
 * Installs the runtime's window queries for Win32. window_facts reads title, visibility, focus,
 * client size and DPI scale from the live window stored under a label. run_page_script does
 * nothing. The lambda keeps a raw engine pointer, so it relies on the engine outliving the
 * runtime's use of it.
 */
#include "trellis/win32/window_facts.hpp"

#include "trellis/win32/engine.hpp"
#include "trellis/win32/wide_text.hpp"

namespace trellis::detail {

void attach_win32_windows(Runtime& runtime) {
  Engine* engine = runtime.engine.get();
  runtime.window_facts = [engine](const std::string& label) -> std::optional<WindowFacts> {
    auto it = engine->windows.find(label);
    if (it == engine->windows.end()) return std::nullopt;
    HWND window = it->second.window;
    WindowFacts facts;
    // One extra unit for the terminator; the string is then shortened to the count actually
    // copied.
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    facts.title = to_utf8(title);
    facts.visible = IsWindowVisible(window) != FALSE;
    facts.focused = GetForegroundWindow() == window;
    RECT client{};
    GetClientRect(window, &client);
    facts.inner_width = client.right - client.left;
    facts.inner_height = client.bottom - client.top;
    // Relative to 96 dpi, so a window at 144 dpi reports 1.5.
    facts.scale_factor = static_cast<double>(GetDpiForWindow(window)) / USER_DEFAULT_SCREEN_DPI;
    return facts;
  };
  // No web view: a script has no page to run in.
  runtime.run_page_script = [](const std::string&, const std::string&) {};
}

}  // namespace trellis::detail
