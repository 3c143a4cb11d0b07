/*
 * Checks that a task calling trellis::stop halts the GLib loop the runtime is driven by, records
 * the stop message and poisons a lock held at that moment. Once stopped, at_callback_edge no
 * longer runs program code, and post refuses work after the queue is closed. An exception escaping
 * a callable at the edge is also turned into a stop, with a fallback result returned.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <vector>

#include "trellis/app/callback_edge.hpp"
#include "trellis/linux/glib_loop.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/thread/poison_lock.hpp"

namespace {

// The event loop's edge without a display: tasks handed to the loop, one of
// which stops.
struct LoopFixture : ::testing::Test {
  // The body runs after both members are initialised, and loop is declared before runtime, so the
  // loop already exists when the runtime is attached to it.
  LoopFixture() { trellis::detail::drive_with_glib(runtime, loop); }
  ~LoopFixture() override {
    // The runtime's queue is closed before the fixture's loop reference is released.
    runtime.close_queue();
    g_main_loop_unref(loop);
  }
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  trellis::detail::Runtime runtime;
};

TEST_F(LoopFixture, AStopEndsTheLoopWhichDeliversNothingMore) {
  std::vector<int> ran;
  trellis::PoisonLock<int> table(0);
  runtime.post([&] { ran.push_back(1); });
  runtime.post([&] {
    auto guard = table.lock();
    ran.push_back(2);
    trellis::stop("tepsi kilidi", "poisoned lock: another task failed inside");
  });
  runtime.post([&] { ran.push_back(3); });
  g_main_loop_run(loop);  // returns because the stop halted it

  // Task 3 was queued but never ran, because the stop in task 2 halted the loop first.
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  ASSERT_TRUE(runtime.stopped.has_value());
  // The two arguments given to stop are joined with ": " into one message.
  EXPECT_EQ(runtime.stopped->message, "tepsi kilidi: poisoned lock: another task failed inside");
  // The guard from table.lock() was still held when the task stopped, and the lock reports itself
  // poisoned afterwards.
  EXPECT_TRUE(table.is_poisoned());

  // Nothing reaches the program's code any more.
  bool called = false;
  // The runtime already holds a stop, so the callable is skipped.
  trellis::detail::at_callback_edge(runtime, [&] { called = true; });
  EXPECT_FALSE(called);
}

TEST_F(LoopFixture, AnEscapingExceptionIsCaughtAtTheEdgeToo) {
  // -1 is the fallback value returned when the callable throws, and the exception's what() text
  // becomes the stop message.
  const int result = trellis::detail::at_callback_edge(runtime, -1, []() -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(result, -1);
  ASSERT_TRUE(runtime.stopped.has_value());
  EXPECT_EQ(runtime.stopped->message, "boom");
}

TEST_F(LoopFixture, TasksHandedOverAfterTheLoopEndedAreRefused) {
  // Closing the queue by hand puts the runtime in the state it has after the loop ends, and post
  // then reports false.
  runtime.close_queue();
  EXPECT_FALSE(runtime.post([] {}));
}

}  // namespace
