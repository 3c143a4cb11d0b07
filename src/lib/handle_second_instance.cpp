#include "src/lib/handle_second_instance.hpp"

#include "trellis/app/window.hpp"

namespace melvo_lib {

void handle_second_instance(const trellis::App& app, std::vector<std::string>, std::string) {
  auto window = app.get_window("main");
  if (!window) return;
  // In this order: visible, then restored, then in front; focus acts only on
  // a visible, restored window. A failure of one does not stop the next.
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

}  // namespace melvo_lib
