#include "bench/bench_program.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

#include "bench/process_tree.hpp"

namespace bench {


void become_subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

RunningProgram::RunningProgram(const Subject& subject, const BenchDesktop& desktop,
                               const std::vector<std::string>& floor_args) {
  auto env = desktop.environment();
  // Chromium's sandbox refuses to run as root, and benchmarks here run as
  // root; the program itself never turns the sandbox off.
  if (subject.stack == "qt" && geteuid() == 0) env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
  output_path_ = desktop.home.path() + "/" + subject.name + ".log";
  std::vector<std::string> argv{subject.binary};
  if (subject.floor) argv.insert(argv.end(), floor_args.begin(), floor_args.end());
  // For profiling: BENCH_WRAP_MELVO_GTK, BENCH_WRAP_FLOOR_QT, ... put a
  // command such as "perf record -g -o melvo.perf --" in front (its own
  // costs then count).
  std::string wrap_variable = "BENCH_WRAP_" + subject.name;
  std::transform(wrap_variable.begin(), wrap_variable.end(), wrap_variable.begin(),
                 [](unsigned char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(c)); });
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

bool RunningProgram::running() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

std::string RunningProgram::output() const { return e2e::read_file(output_path_); }

std::string RunningProgram::output_tail(std::size_t lines) const {
  const std::string text = output();
  std::size_t at = text.size();
  for (std::size_t seen = 0; at > 0 && seen <= lines;) {
    at = text.rfind('\n', at - 1);
    if (at == std::string::npos) return text;
    ++seen;
  }
  return text.substr(at + 1);
}

}  // namespace bench
