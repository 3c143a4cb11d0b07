#include "trellis/notifications/notification_budget.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = trellis::NotificationBudget::Clock;

// How many of `count` taken at `at` the source gets.
std::size_t taken(trellis::NotificationBudget& budget, const std::string& source, Clock::time_point at,
                  std::size_t count) {
  std::size_t got = 0;
  for (std::size_t i = 0; i < count; ++i) got += budget.take(source, at) ? 1u : 0u;
  return got;
}

TEST(NotificationBudget, ABurstThenOneEachIntervalAndNoMore) {
  trellis::NotificationBudget budget(10, 1s);
  const auto start = Clock::now();
  EXPECT_EQ(taken(budget, "main", start, 10000), 10u);
  EXPECT_EQ(taken(budget, "main", start + 999ms, 100), 0u);
  EXPECT_EQ(taken(budget, "main", start + 1s, 100), 1u);
  // What was left over of an interval counts towards the next.
  EXPECT_EQ(taken(budget, "main", start + 2500ms, 100), 1u);
  EXPECT_EQ(taken(budget, "main", start + 3s, 100), 1u);
  EXPECT_EQ(taken(budget, "main", start + 5s, 100), 2u);
  // A long quiet time gives a burst again, never more.
  EXPECT_EQ(taken(budget, "main", start + 1h, 10000), 10u);
}

TEST(NotificationBudget, EachSourceHasItsOwn) {
  trellis::NotificationBudget budget(3, 10s);
  const auto start = Clock::now();
  EXPECT_EQ(taken(budget, "main", start, 100), 3u);
  EXPECT_EQ(taken(budget, "other", start, 100), 3u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(taken(budget, "page-" + std::to_string(i), start, 1), 1u);
  // Sources that come and go are forgotten once whole again; one that has
  // spent part of its budget keeps counting.
  EXPECT_EQ(taken(budget, "main", start + 15s, 1), 1u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(taken(budget, "late-" + std::to_string(i), start + 30s, 1), 1u);
  EXPECT_EQ(taken(budget, "main", start + 30s, 100), 2u);
  EXPECT_EQ(taken(budget, "page-1", start + 30s, 100), 3u);
}

TEST(NotificationBudget, AClockThatGoesBackGivesNothingMore) {
  trellis::NotificationBudget budget(2, 1s);
  const auto start = Clock::now();
  EXPECT_EQ(taken(budget, "main", start, 100), 2u);
  EXPECT_EQ(taken(budget, "main", start - 1h, 100), 0u);
  EXPECT_EQ(taken(budget, "main", start + 1s, 100), 1u);
}

}  // namespace
