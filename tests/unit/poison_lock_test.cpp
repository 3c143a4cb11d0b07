/*
 * Tests when a PoisonLock becomes poisoned: a trellis::stop that leaves the scope while a guard is
 * held poisons it. A stop after the guard is released, or one caught before the guard goes, leaves
 * it clean.
 */
#include <gtest/gtest.h>

#include <vector>

#include "trellis/thread/poison_lock.hpp"
#include "trellis/thread/stop.hpp"
#include "trellis/thread/thread.hpp"

namespace {

TEST(PoisonLock, AStopWhileHoldingItMarksItPoisonedForGood) {
  trellis::PoisonLock<std::vector<int>> lock(std::vector<int>{1});
  auto worker = trellis::spawn({"poisoner", 0}, [&] {
    auto guard = lock.lock();
    guard->push_back(2);
    trellis::stop("failing inside");
  });
  ASSERT_TRUE(worker.has_value());
  // join gives no value because the worker thread ended through stop.
  EXPECT_FALSE(std::move(*worker).join().has_value());

  // Two rounds show that the poisoned mark outlasts later locks, and that the element pushed
  // before the stop is kept.
  for (int round = 0; round < 2; ++round) {
    auto guard = lock.lock();  // still lockable
    EXPECT_TRUE(guard.poisoned());
    EXPECT_EQ(*guard, (std::vector<int>{1, 2}));
  }
  EXPECT_TRUE(lock.is_poisoned());
}

TEST(PoisonLock, ALockReleasedNormallyStaysClean) {
  trellis::PoisonLock<int> lock(5);
  {
    auto guard = lock.lock();
    *guard = 6;
  }
  try {
    trellis::stop("after the guard is gone");
  } catch (const trellis::Stopped&) {
  }
  auto guard = lock.lock();
  EXPECT_FALSE(guard.poisoned());
  EXPECT_EQ(*guard, 6);
}

TEST(PoisonLock, AStopCaughtInsideTheGuardedRegionDoesNotPoison) {
  trellis::PoisonLock<int> lock(0);
  {
    auto guard = lock.lock();
    try {
      trellis::stop("handled");
    } catch (const trellis::Stopped&) {
    }
  }
  EXPECT_FALSE(lock.is_poisoned());
}

}  // namespace
