/*
 * Stops the runtime and carries tasks from other threads to the GLib loop: post queues a task
 * under queue_mutex and adds an idle source only when none is pending, and drain_queue runs the
 * whole batch on the loop thread.
 */
#include "trellis/gtk/runtime.hpp"

#include "trellis/gtk/callback_edge.hpp"

namespace trellis::detail {

void Runtime::halt(Stopped why) {
  // Only the first stop is kept; later ones return here.
  if (halted.exchange(true)) return;
  stopped = std::move(why);
  if (loop != nullptr) g_main_loop_quit(loop);
}

bool Runtime::post(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(queue_mutex);
    if (loop_gone) return false;
    queue.push_back(std::move(task));
    // Three posts before the loop wakes add one idle source; drain_queue clears the flag first, so
    // a task posted while others run adds a new one.
    wake = !std::exchange(wake_pending, true);
  }
  if (wake) {
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          static_cast<Runtime*>(data)->drain_queue();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
  return true;
}

void Runtime::drain_queue() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(queue_mutex);
    tasks.swap(queue);
    wake_pending = false;
  }
  for (auto& task : tasks) {
    at_callback_edge(*this, [&] { task(); });
  }
}

void Runtime::close_queue() {
  // Declared before the lock, so the dropped tasks are destroyed after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(queue_mutex);
  loop_gone = true;
  dropped.swap(queue);
}

}  // namespace trellis::detail
