/*
 * Gives the runtime two functions bound to the engine. One reads a window's title, visibility,
 * focus and size, and the other runs a script in its page. Both look the label up in the engine's
 * window table, and for an unknown label they return nothing or do nothing.
 */
#include "trellis/qt/window_facts.hpp"

#include <cmath>

#include "trellis/qt/engine.hpp"
#include "trellis/qt/web_page.hpp"
#include "trellis/qt/window_view.hpp"

namespace trellis::detail {

void attach_qt_windows(Runtime& runtime) {
  Engine* engine = runtime.engine.get();
  runtime.window_facts = [engine](const std::string& label) -> std::optional<WindowFacts> {
    auto it = engine->windows.find(label);
    if (it == engine->windows.end()) return std::nullopt;
    const WindowView& view = *it->second.view;
    WindowFacts facts;
    facts.title = view.windowTitle().toStdString();
    facts.visible = view.isVisible();
    facts.focused = view.isActiveWindow();
    const double scale = view.devicePixelRatioF();
    // Sizes are reported in device pixels: an 800 by 600 view at scale 1.25 reports 1000 by 750.
    facts.inner_width = static_cast<int>(std::lround(view.width() * scale));
    facts.inner_height = static_cast<int>(std::lround(view.height() * scale));
    facts.scale_factor = scale;
    return facts;
  };
  runtime.run_page_script = [engine](const std::string& label, const std::string& script) {
    auto it = engine->windows.find(label);
    if (it == engine->windows.end()) return;
    it->second.page->runJavaScript(QString::fromStdString(script));
  };
}

}  // namespace trellis::detail
