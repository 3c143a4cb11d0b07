// The Win32 event loop, in processes of their own: tasks from other threads
// run on the loop's thread in order, and the program ends with the exit
// request's code, or with 101 after a stop or a failed set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/child_process.hpp"
#include "tests/win32/windows_path.hpp"

namespace {

using melvo_windows_test::ChildProcess;
using melvo_windows_test::windows_path;
using namespace std::chrono_literals;

struct ProbeRun {
  std::vector<std::wstring> args;
  DWORD exit_code;
  std::string output;
};

ProbeRun run_probe(const std::vector<std::wstring>& args) {
  ChildProcess probe(windows_path(MELVO_PROBE), args);
  EXPECT_TRUE(probe.started());
  const auto code = probe.wait(30s);
  EXPECT_TRUE(code.has_value()) << "the probe did not end";
  return ProbeRun{args, code.value_or(0xFFFFFFFF), probe.output()};
}

TEST(MessageLoop, RunsTasksOfOtherThreadsOnItsThreadAndEndsWithTheExitCode) {
  for (const int code : {0, 7}) {
    const ProbeRun run = run_probe({L"exit-from-thread", std::to_wstring(code)});
    EXPECT_EQ(run.exit_code, static_cast<DWORD>(code));
    EXPECT_EQ(run.output, "task 0 on loop\ntask 1 on loop\ntask 2 on loop\ncleaned up\n");
  }
}

TEST(MessageLoop, FailuresEndTheProgramWithCode101AndDeliverNothingMore) {
  struct Case {
    std::wstring mode;
    std::string output;
  };
  const std::vector<Case> cases{
      {L"setup-fails", "Failed to setup app: error encountered during setup hook: no window today\n"},
      {L"stop-in-task", "task stopped\n"},
      {L"exception-in-task", "task threw\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode.begin(), c.mode.end()));
    const ProbeRun run = run_probe({c.mode});
    EXPECT_EQ(run.exit_code, 101u);
    // No task after the failure, no clean-up of an orderly exit.
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(Program, StartUpEndsWith101BecauseThisBuildHasNoWebView) {
  ChildProcess melvo(windows_path(MELVO_EXE), {});
  ASSERT_TRUE(melvo.started());
  EXPECT_EQ(melvo.wait(30s), 101u);
  EXPECT_EQ(melvo.output(),
            "Melvo baslatilamadi: this Windows build has no web view: the platform layer is built without WebView2, "
            "so no window can show the front end\n");
}

}  // namespace
