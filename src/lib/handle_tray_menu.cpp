#include "src/lib/handle_tray_menu.hpp"

#include "src/lib/kisayol_olayi.hpp"
#include "trellis/app/window.hpp"

namespace melvo_lib {

void handle_tray_menu(const trellis::App& app, const trellis::MenuEvent& event) {
  if (event.id == "goster") {
    // Not unminimized: a minimized window stays so; a second start restores it.
    if (auto window = app.get_window("main")) {
      (void)window->show();
      (void)window->set_focus();
    }
  } else if (event.id == "mik") {
    // What a press of the mik shortcut gives, without its release.
    (void)app.emit("kisayol", write_json(KisayolOlayi{"mik", "Pressed"}));
  } else if (event.id == "cik") {
    app.exit(0);
  }
}

}  // namespace melvo_lib
