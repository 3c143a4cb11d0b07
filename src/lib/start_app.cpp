/*
 * Registers the shared state, plugins, the melvo scheme, event handlers and page commands on a
 * builder. It then builds the application context on a spawned thread with an 8 MiB stack and
 * waits for it. The builder becomes an app only once the context exists, and run hands the calling
 * thread to the event loop. A failure to spawn, to build the context or to build the app ends the
 * process.
 */
#include "src/lib/start_app.hpp"

#include "context/app_context.hpp"
#include "src/lib/dispatch_page_command.hpp"
#include "src/lib/error_page.hpp"
#include "src/lib/handle_second_instance.hpp"
#include "src/lib/handle_shortcut.hpp"
#include "src/lib/handle_page_load.hpp"
#include "src/lib/handle_window_event.hpp"
#include "src/lib/kisayol_haritasi.hpp"
#include "src/lib/kisayollari_ayarla.hpp"
#include "src/lib/mikrofon_etiketi.hpp"
#include "src/lib/setup_app.hpp"
#include "src/lib/tepsi_ogeleri.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"
#include "trellis/thread/main_top.hpp"
#include "trellis/opener/opener.hpp"
#include "trellis/instance/single_instance.hpp"
#include "trellis/thread/thread.hpp"

namespace melvo_lib {

namespace {

// 8 * 1024 * 1024 bytes, the 8 MiB stack of the thread that builds the context.
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

}  // namespace

void start_app() {
  trellis::Builder builder;
  // Both states are registered before build so that handlers such as setup_app can reach them
  // through app.state.
  builder.manage(KisayolHaritasi{});
  builder.manage(TepsiOgeleri{});
  builder.plugin(trellis::single_instance_plugin(handle_second_instance));
  // Interception off: links meant for a new window then reach
  // handle_new_window, and web links open in the browser.
  builder.plugin(trellis::OpenerBuilder().intercept_page_links(false).build());
  builder.plugin(trellis::global_shortcut_plugin(handle_shortcut));
  builder.register_asynchronous_uri_scheme_protocol("melvo", serve_error_page);
  builder.on_page_load(handle_page_load);
  builder.setup(setup_app);
  builder.on_window_event(handle_window_event);
  const PageCommands commands{mikrofon_etiketi, kisayollari_ayarla};
  // The two command functions are captured by value, so every page call dispatches against the
  // same pair.
  builder.invoke_handler([commands](trellis::Invoke& call) { return dispatch_page_command(call, commands); });

  melvo_context::EmbeddedFrontEndFiles front_end_files;
  auto context_thread = trellis::spawn({"melvo-context", context_stack_size},
                                       [files = std::move(front_end_files)]() mutable {
                                         return melvo_context::build_app_context(std::move(files));
                                       });
  if (!context_thread) trellis::stop("unable to create thread with 8MiB stack", context_thread.error());
  // join blocks until the context is built; the builder is left untouched meanwhile.
  auto context = std::move(*context_thread).join();
  if (!context) {
    // The thread's own stop message is already written.
    trellis::write_error_line("failed to create the application context");
    // Exits with the stopped exit code, the same one a stop uses, after only this extra line.
    trellis::end_process(trellis::stopped_exit_code);
  }

  auto app = std::move(builder).build(std::move(*context));
  if (!app) trellis::stop("Melvo baslatilamadi", app.error().message);
  app->run();
}

}  // namespace melvo_lib
