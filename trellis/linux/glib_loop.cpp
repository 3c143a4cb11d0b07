/*
 * Points a runtime's wake and quit hooks at GLib's default main context.
 */
#include "trellis/linux/glib_loop.hpp"

namespace trellis::detail {

void drive_with_glib(Runtime& runtime, GMainLoop* loop) {
  Runtime* self = &runtime;
  runtime.wake_loop = [self] {
    // A one-shot idle source: each wake drains the queue once, ahead of default-priority idle
    // work.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          static_cast<Runtime*>(data)->drain_queue();
          return G_SOURCE_REMOVE;
        },
        self, nullptr);
  };
  runtime.quit_loop = [loop] {
    if (loop != nullptr) g_main_loop_quit(loop);
  };
}

}  // namespace trellis::detail
