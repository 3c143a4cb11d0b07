/*
 * Builds the main window from the settings entry labelled main and sends its new-window requests
 * to handle_new_window. It then starts a detached watchdog thread, makes a three-item tray menu,
 * keeps the microphone item in the TepsiOgeleri state and builds the tray icon. A failing builder,
 * menu or tray call returns its error. A missing main entry, a failed spawn, a poisoned lock or a
 * missing icon stops the program instead. The watchdog is spawned before the tray work, so its
 * delay counts from window creation.
 */
#include "src/lib/setup_app.hpp"

#include <algorithm>

#include "src/lib/handle_new_window.hpp"
#include "src/lib/handle_tray_menu.hpp"
#include "src/lib/tepsi_ogeleri.hpp"
#include "src/lib/watch_page_load.hpp"
#include "trellis/tray/menu.hpp"
#include "trellis/tray/menu_item.hpp"
#include "trellis/thread/stop.hpp"
#include "trellis/thread/thread.hpp"
#include "trellis/tray/tray_icon.hpp"
#include "trellis/app/window_builder.hpp"

namespace melvo_lib {

std::expected<void, trellis::Error> setup_app(const trellis::App& app) {
  const auto& windows = app.settings().application.window_list;
  auto entry = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.window_label == "main"; });
  // With no main entry in the settings, the program is stopped rather than an error returned.
  if (entry == windows.end()) trellis::stop("main pencere ayari");

  auto builder = trellis::WindowBuilder::from_settings(app, *entry);
  if (!builder) return std::unexpected(builder.error());
  builder->on_new_window([app](const trellis::NewWindowRequest& request) { return handle_new_window(app, request); });
  if (auto window = std::move(*builder).build(); !window) return std::unexpected(window.error());

  // The watchdog's 20 seconds start now, right after the window was made.
  auto watchdog = trellis::spawn(trellis::ThreadOptions{}, [app] { watch_page_load(app); });
  if (!watchdog) trellis::stop("failed to spawn thread", watchdog.error());
  // Nothing joins the watchdog; it ends by itself after its one check.
  std::move(*watchdog).detach();

  auto goster = trellis::MenuItem::create(app, "goster", "Goster", true);
  if (!goster) return std::unexpected(goster.error());
  auto mik = trellis::MenuItem::create(app, "mik", "Mikrofonu kapat", true);
  if (!mik) return std::unexpected(mik.error());
  auto cik = trellis::MenuItem::create(app, "cik", "Cik", true);
  if (!cik) return std::unexpected(cik.error());
  auto menu = trellis::Menu::with_items(app, {*goster, *mik, *cik});
  if (!menu) return std::unexpected(menu.error());

  {
    // Stored so that the page can later change the item's text; a poisoned lock stops the program.
    auto held = app.state<TepsiOgeleri>().mik.lock();
    if (held.poisoned()) trellis::stop("tepsi kilidi", trellis::poisoned_lock_text);
    *held = *mik;
  }

  trellis::TrayIconBuilder tray;
  auto icon = app.default_window_icon();
  if (!icon) trellis::stop("pencere ikonu");
  // A left click does not open the menu; menu clicks go to handle_tray_menu.
  tray.icon(*icon).menu(std::move(*menu)).show_menu_on_left_click(false).on_menu_event(handle_tray_menu);
  if (auto built = std::move(tray).build(app); !built) return std::unexpected(built.error());
  return {};
}

}  // namespace melvo_lib
