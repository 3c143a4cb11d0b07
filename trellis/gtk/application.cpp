// Building and running the application on GTK.
#include <gtk/gtk.h>

#include "trellis/app/app_steps.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/gtk/engine.hpp"
#include "trellis/gtk/window_facts.hpp"
#include "trellis/linux/exit_on_signals.hpp"
#include "trellis/linux/glib_loop.hpp"

namespace trellis {

std::expected<App, Error> Builder::build(melvo_context::AppContext context) && {
  auto runtime = detail::new_runtime(std::move(context), std::move(state_), std::move(hooks_));
  runtime->engine = std::make_shared<detail::Engine>();
  runtime->engine->loop = g_main_loop_new(nullptr, FALSE);
  detail::drive_with_glib(*runtime, runtime->engine->loop);
  App app(runtime);
  // A second start hands over here, also where no display can be opened.
  if (auto ready = detail::prepare_plugins(app); !ready) return std::unexpected(ready.error());
  // Only now: a second start that waits for its hand-over still ends at once
  // on a signal.
  detail::exit_on_signals(runtime);

  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(Error{std::string("failed to initialise GTK: cannot open display ") +
                                 (display != nullptr ? display : "(DISPLAY is not set)")});
  }
  detail::attach_gtk_windows(*runtime);

  const auto& settings = runtime->context.settings;
  if (settings.app_name) g_set_application_name(settings.app_name->c_str());

  if (auto ready = detail::initialize_plugins(app); !ready) return std::unexpected(ready.error());
  return app;
}

void App::run() const {
  detail::run_setup_hook(*this);
  g_main_loop_run(runtime_->engine->loop);
  detail::finish_run(*this);
}

}  // namespace trellis
