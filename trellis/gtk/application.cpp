// Building and running the application on GTK.
#include <gtk/gtk.h>

#include "trellis/builder.hpp"
#include "trellis/gtk/callback_edge.hpp"
#include "trellis/gtk/page_channel.hpp"
#include "trellis/gtk/runtime.hpp"
#include "trellis/main_top.hpp"

namespace trellis {

std::expected<App, Error> Builder::build(melvo_context::AppContext context) && {
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    const char* display = g_getenv("DISPLAY");
    return std::unexpected(Error{std::string("failed to initialise GTK: cannot open display ") +
                                 (display != nullptr ? display : "(DISPLAY is not set)")});
  }
  auto runtime = std::make_shared<detail::Runtime>();
  runtime->context = std::move(context);
  runtime->state = std::move(state_);
  runtime->hooks = std::move(hooks_);
  runtime->loop_thread = std::this_thread::get_id();
  runtime->loop = g_main_loop_new(nullptr, FALSE);
  runtime->page_key = detail::make_page_channel_key();

  const auto& settings = runtime->context.settings;
  if (settings.app_name) g_set_application_name(settings.app_name->c_str());

  App app(runtime);
  for (const auto& plugin : runtime->hooks.plugins) {
    if (!plugin.initialize) continue;
    if (auto ready = plugin.initialize(app); !ready) {
      return std::unexpected(Error{"failed to initialise plugin `" + plugin.name + "`: " + ready.error().message});
    }
  }
  return app;
}

void App::run() const {
  auto runtime = runtime_;
  if (runtime->hooks.setup) {
    // A stop inside the set-up hook goes straight to the main thread's top.
    if (auto ready = runtime->hooks.setup(*this); !ready) {
      stop("Failed to setup app", "error encountered during setup hook: " + ready.error().message);
    }
  }
  g_main_loop_run(runtime->loop);
  runtime->close_queue();
  if (runtime->stopped) throw Stopped(*runtime->stopped);
  for (const auto& plugin : runtime->hooks.plugins) {
    if (plugin.on_exit) detail::at_callback_edge(*runtime, [&] { plugin.on_exit(*this); });
  }
  end_process(runtime->exit_code);
}

}  // namespace trellis
