#include "src/lib/setup_app.hpp"

#include <algorithm>

#include "src/lib/watch_page_load.hpp"
#include "trellis/stop.hpp"
#include "trellis/thread.hpp"
#include "trellis/window_builder.hpp"

namespace melvo_lib {

std::expected<void, trellis::Error> setup_app(const trellis::App& app) {
  const auto& windows = app.settings().application.window_list;
  auto entry = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.window_label == "main"; });
  if (entry == windows.end()) trellis::stop("main pencere ayari");

  auto builder = trellis::WindowBuilder::from_settings(app, *entry);
  if (!builder) return std::unexpected(builder.error());
  builder->on_new_window([](const trellis::NewWindowRequest&) { return trellis::NewWindowResponse::Deny; });
  if (auto window = std::move(*builder).build(); !window) return std::unexpected(window.error());

  // The watchdog's 20 seconds start now, right after the window was made.
  auto watchdog = trellis::spawn(trellis::ThreadOptions{}, [app] { watch_page_load(app); });
  if (!watchdog) trellis::stop("failed to spawn thread", watchdog.error());
  std::move(*watchdog).detach();
  return {};
}

}  // namespace melvo_lib
