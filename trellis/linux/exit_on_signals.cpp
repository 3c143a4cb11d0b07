/*
 * Installs GLib Unix signal sources so that SIGTERM, SIGINT and SIGHUP become an App exit with
 * code 0.
 */
#include "trellis/linux/exit_on_signals.hpp"

#include <glib-unix.h>

#include <csignal>

#include "trellis/app/app.hpp"
#include "trellis/app/callback_edge.hpp"

namespace trellis::detail {

namespace {

gboolean on_signal(gpointer data) {
  // The runtime is reached through a weak reference, so once it is gone a signal does nothing.
  if (auto runtime = static_cast<std::weak_ptr<Runtime>*>(data)->lock()) {
    at_callback_edge(*runtime, [&] { App(runtime).exit(0); });
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void exit_on_signals(const std::shared_ptr<Runtime>& runtime) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // Each source owns a heap weak_ptr, which the destroy notifier deletes.
    g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, on_signal, new std::weak_ptr<Runtime>(runtime),
                           [](gpointer data) { delete static_cast<std::weak_ptr<Runtime>*>(data); });
  }
}

}  // namespace trellis::detail
