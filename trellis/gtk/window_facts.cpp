/*
 * Fills the runtime's two window hooks with lambdas that find a window by label in the engine's
 * window table: one reads the window's title, visibility, focus and size, the other runs a script
 * in its web view. An unknown label gives no facts or does nothing. Both hold the engine as a raw
 * pointer, so the engine has to outlive the hooks.
 */
#include "trellis/gtk/window_facts.hpp"

#include "trellis/gtk/engine.hpp"

namespace trellis::detail {

void attach_gtk_windows(Runtime& runtime) {
  Engine* engine = runtime.engine.get();
  runtime.window_facts = [engine](const std::string& label) -> std::optional<WindowFacts> {
    auto it = engine->windows.find(label);
    if (it == engine->windows.end()) return std::nullopt;
    const WindowState& w = it->second;
    WindowFacts facts;
    const char* title = gtk_window_get_title(w.window);
    // A window without a title reports an empty string, never null.
    facts.title = title != nullptr ? title : "";
    facts.visible = gtk_widget_get_visible(GTK_WIDGET(w.window)) != FALSE;
    facts.focused = gtk_window_is_active(w.window) != FALSE;
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.view));
    // The allocation is in logical pixels, and the scale turns it into device pixels: a view 800
    // wide at scale 2 reports 1600.
    facts.inner_width = gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale;
    facts.inner_height = gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale;
    facts.scale_factor = static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w.window)));
    return facts;
  };
  runtime.run_page_script = [engine](const std::string& label, const std::string& script) {
    auto it = engine->windows.find(label);
    if (it == engine->windows.end()) return;
    webkit_web_view_evaluate_javascript(it->second.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  };
}

}  // namespace trellis::detail
