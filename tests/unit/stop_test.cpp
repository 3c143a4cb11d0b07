/*
 * Tests stop and run_main. The Stopped that stop throws joins the context and the cause with ": ",
 * and it is not caught as a std::exception. run_main exits with 101 and prints the message when
 * the entry stops or lets an exception escape, and exits with 0 when the entry returns. The last
 * test expects a failed allocation to end the process with a single line naming the byte count.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "trellis/thread/main_top.hpp"
#include "trellis/thread/stop.hpp"

namespace {

TEST(Stop, CarriesTheMessageAndTheCause) {
  try {
    trellis::stop("tepsi kilidi", "poisoned lock: another task failed inside");
  } catch (const trellis::Stopped& stopped) {
    EXPECT_EQ(stopped.message, "tepsi kilidi: poisoned lock: another task failed inside");
    return;
  }
  FAIL() << "stop returned";
}

TEST(Stop, IsNotCaughtAsAStandardException) {
  // If Stopped derived from std::exception, the lambda would return true; EXPECT_THROW only passes
  // because the throw goes past the catch.
  auto swallow = [] {
    try {
      trellis::stop("hata sayfasi");
    } catch (const std::exception&) {
      return true;
    }
  };
  EXPECT_THROW(swallow(), trellis::Stopped);
}

using StopDeathTest = ::testing::Test;

TEST_F(StopDeathTest, StopOnTheMainThreadEndsWith101AndWritesTheMessage) {
  EXPECT_EXIT(trellis::run_main([] { trellis::stop("Melvo baslatilamadi", "no display"); }),
              ::testing::ExitedWithCode(101), "^Melvo baslatilamadi: no display\n");
}

TEST_F(StopDeathTest, AnEntryThatReturnsEndsWith0) {
  EXPECT_EXIT(trellis::run_main([] {}), ::testing::ExitedWithCode(0), "");
}

TEST_F(StopDeathTest, AnEscapingExceptionCountsAsAStop) {
  EXPECT_EXIT(trellis::run_main([] { throw std::runtime_error("boom"); }),
              ::testing::ExitedWithCode(101), "boom");
}

TEST_F(StopDeathTest, RunningOutOfMemoryAbortsWithOneLine) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators report oversized requests themselves";
#endif
  // 1 << 60 is 1152921504606846976 bytes, the exact count the expected line must carry.
  EXPECT_DEATH(
      {
        std::vector<char> huge;
        huge.reserve(static_cast<std::size_t>(1) << 60);
      },
      "^memory allocation of 1152921504606846976 bytes failed\n");
}

}  // namespace
