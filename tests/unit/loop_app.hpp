#pragma once
// An application without a display: its event loop runs on this thread's
// default main context, for the parts that need only GLib.
#include <glib.h>

#include <functional>
#include <memory>
#include <thread>

#include "trellis/app/app.hpp"
#include "trellis/linux/glib_loop.hpp"
#include "trellis/app/runtime.hpp"

namespace trellis_test {

struct LoopApp {
  LoopApp() {
    runtime->loop_thread = std::this_thread::get_id();
    trellis::detail::drive_with_glib(*runtime, loop);
  }
  ~LoopApp() {
    runtime->close_queue();
    runtime->tray_icons.clear();
    // Managed values may hold handles of the app: let them go, or the
    // runtime would keep itself alive.
    runtime->state = trellis::StateMap{};
    // What the objects let go of is finished on the loop.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(loop);
  }
  LoopApp(const LoopApp&) = delete;
  LoopApp& operator=(const LoopApp&) = delete;

  // Runs the event loop while work runs on a thread of its own, as a host or
  // another part of the program would from outside; returns when work has.
  void run_while(const std::function<void()>& work) {
    std::thread worker([&] {
      work();
      g_idle_add(
          [](gpointer data) {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
          },
          loop);
    });
    g_main_loop_run(loop);
    worker.join();
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::shared_ptr<trellis::detail::Runtime> runtime = std::make_shared<trellis::detail::Runtime>();
  trellis::App app{runtime};
};

}  // namespace trellis_test
