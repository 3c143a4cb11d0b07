/*
 * Tests spawn. Its options set the thread's name and stack size, and join on the moved handle
 * gives either the closure's result or the Stopped that ended that thread alone. A stack size the
 * system refuses makes spawn itself return an error text instead of a handle.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "trellis/thread/thread.hpp"

namespace {

TEST(Thread, RunsWithTheChosenStackSizeAndName) {
  // 8 * 1024 * 1024 is 8388608, the figure the thread reads back from its own attributes.
  auto handle = trellis::spawn({"melvo-context", 8 * 1024 * 1024}, [] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::to_string(size) + " " + name;
  });
  ASSERT_TRUE(handle.has_value());
  // join is called on an rvalue, so the handle is moved from and can be joined once.
  auto result = std::move(*handle).join();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "8388608 melvo-context");
}

TEST(Thread, AStopEndsOnlyThatThreadAndJoinReportsIt) {
  // The lambda declares int as its return type so the handle has a result type, even though stop
  // never returns.
  auto handle = trellis::spawn({}, []() -> int { trellis::stop("main pencere ayari"); });
  ASSERT_TRUE(handle.has_value());
  auto result = std::move(*handle).join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "main pencere ayari");
}

TEST(Thread, AnImpossibleStackSizeIsTheSystemsError) {
  // A one-byte stack is below the minimum that pthreads accept, so creation fails, and the text
  // carries the system's error number.
  auto handle = trellis::spawn({"", 1}, [] {});
  ASSERT_FALSE(handle.has_value());
  EXPECT_NE(handle.error().find("(os error "), std::string::npos);
}

}  // namespace
