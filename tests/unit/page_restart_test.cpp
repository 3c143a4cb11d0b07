/*
 * Drives PageRestart through sequences of page process ends and load starts and finishes, and
 * checks what the window does at each step. run gives each sequence a fresh PageRestart and
 * records the answer of the matching free function. The cases pin down two rules. A process end
 * asks for a reload only when no restart is pending. A pending restart is cleared only by a finish
 * that follows the restart's own load start.
 */
#include "trellis/page/page_restart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using trellis::detail::PageRestart;

// One thing that happens to a window: its page's process ends, a load
// starts, a load finishes. Each step records what the window does.
enum class Step { ProcessEnded, LoadStarted, LoadFinished };

// A new PageRestart per call means cases share no state. "wait" means no reload was asked for;
// "restart started" means the load was taken as the restart's own.
std::vector<std::string> run(const std::vector<Step>& steps) {
  PageRestart restart;
  std::vector<std::string> seen;
  for (Step step : steps) {
    switch (step) {
      case Step::ProcessEnded:
        seen.push_back(trellis::detail::restart_after_process_end(restart) ? "reload" : "wait");
        break;
      case Step::LoadStarted:
        seen.push_back(trellis::detail::restart_load_started(restart) ? "restart started" : "started");
        break;
      case Step::LoadFinished:
        trellis::detail::restart_load_finished(restart);
        seen.push_back("finished");
        break;
    }
  }
  return seen;
}

struct Case {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::string> seen;
};

// In the last case the finish comes before any load has started after the process end, so the
// restart stays pending. The second end then answers wait, and the next start is still the
// restart's.
TEST(PageRestart, TheStartPageComesBackOnceUntilALoadHasFinished) {
  using enum Step;
  const Case cases[] = {
      {"ordinary loads", {LoadStarted, LoadFinished, LoadStarted}, {"started", "finished", "started"}},
      {"the process ends after a load",
       {LoadStarted, LoadFinished, ProcessEnded, LoadStarted, LoadFinished, LoadStarted},
       {"started", "finished", "reload", "restart started", "finished", "started"}},
      {"it ends again before the reload has finished",
       {ProcessEnded, LoadStarted, ProcessEnded, ProcessEnded},
       {"reload", "restart started", "wait", "wait"}},
      {"it ends again once the reload has finished",
       {ProcessEnded, LoadStarted, LoadFinished, ProcessEnded, LoadStarted},
       {"reload", "restart started", "finished", "reload", "restart started"}},
      {"a load that finishes before the reload starts is not the reload's",
       {LoadStarted, ProcessEnded, LoadFinished, ProcessEnded, LoadStarted},
       {"started", "reload", "finished", "wait", "restart started"}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.seen) << c.what;
}

}  // namespace
