/*
 * The runtime's cross-thread task queue and its halt: other threads post, the loop drains, and
 * close_queue refuses tasks once the loop has ended.
 */
#include "trellis/app/runtime.hpp"

#include "trellis/app/callback_edge.hpp"

namespace trellis::detail {

void Runtime::halt(Stopped why) {
  // Only the first halt records its reason and quits the loop.
  if (halted.exchange(true)) return;
  stopped = std::move(why);
  if (quit_loop) quit_loop();
}

bool Runtime::post(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(queue_mutex);
    if (loop_gone) return false;
    queue.push_back(std::move(task));
    // Only the post that finds no wake pending wakes the loop, and it does so outside the lock;
    // drain_queue clears the flag.
    wake = !std::exchange(wake_pending, true);
  }
  if (wake && wake_loop) wake_loop();
  return true;
}

void Runtime::drain_queue() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(queue_mutex);
    // Tasks run outside the lock, so they may post again.
    tasks.swap(queue);
    wake_pending = false;
  }
  for (auto& task : tasks) {
    at_callback_edge(*this, [&] { task(); });
  }
}

void Runtime::close_queue() {
  // Declared before the lock, the dropped tasks are destroyed after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(queue_mutex);
  loop_gone = true;
  dropped.swap(queue);
}

}  // namespace trellis::detail
