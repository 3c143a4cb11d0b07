#include "bench/bench_program.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

#include "bench/process_tree.hpp"
#include "tests/e2e/harness/melvo_app.hpp"

namespace bench {

std::string subject_name(Subject subject) { return subject == Subject::Melvo ? "melvo" : "minimal"; }

std::string page_address() { return e2e::front_end_url() + "index.html"; }

void become_subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

RunningProgram::RunningProgram(Subject subject, const std::string& display, const e2e::TempDir& home,
                               const std::vector<std::string>& minimal_args) {
  // The same private home, runtime folder and absent session bus for both.
  const auto env = e2e::MelvoApp::environment(display, home);
  output_path_ = home.path() + "/" + subject_name(subject) + ".log";
  std::vector<std::string> argv;
  if (subject == Subject::Melvo) {
    argv = {MELVO_BINARY};
  } else {
    argv = {MINIMAL_WEBVIEW_BINARY, page_address()};
    argv.insert(argv.end(), minimal_args.begin(), minimal_args.end());
  }
  // For profiling: BENCH_WRAP_MELVO / BENCH_WRAP_MINIMAL put a command such
  // as "perf record -g -o melvo.perf --" in front (its own costs then count).
  const std::string wrap_variable = subject == Subject::Melvo ? "BENCH_WRAP_MELVO" : "BENCH_WRAP_MINIMAL";
  if (const char* wrap = std::getenv(wrap_variable.c_str())) {
    std::istringstream words(wrap);
    std::vector<std::string> prefix{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    argv.insert(argv.begin(), prefix.begin(), prefix.end());
  }
  spawned_ = std::chrono::steady_clock::now();
  pid_ = e2e::spawn_process(argv, env, output_path_);
}

RunningProgram::~RunningProgram() {
  const auto tree = process_tree(pid_);
  // A polite end first, so that a profiler in front can write its data.
  ::kill(pid_, SIGTERM);
  e2e::wait_for_exit(pid_, std::chrono::seconds(10));
  ::kill(-pid_, SIGKILL);  // its process group
  for (const auto& process : tree) ::kill(process.pid, SIGKILL);  // and any helper outside it
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const auto& process : tree) {
    while (std::chrono::steady_clock::now() < deadline) {
      const pid_t reaped = waitpid(process.pid, nullptr, WNOHANG);
      if (reaped == process.pid) break;
      // Not ours to reap: gone once /proc forgets it.
      if (reaped < 0 && !std::filesystem::exists("/proc/" + std::to_string(process.pid))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

bool RunningProgram::running() const {
  return waitpid(pid_, nullptr, WNOHANG) == 0;
}

std::string RunningProgram::output() const { return e2e::read_file(output_path_); }

}  // namespace bench
