#pragma once
// One subject of a benchmark, started in a desktop of its own, and ended
// with its whole process tree.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_desktop.hpp"
#include "bench/subject.hpp"

namespace bench {

// Orphaned helper processes of a killed program become this process's
// children, so they can be reaped before the next measurement.
void become_subreaper();

class RunningProgram {
 public:
  // floor_args are a floor's command line (a program takes none).
  RunningProgram(const Subject& subject, const BenchDesktop& desktop, const std::vector<std::string>& floor_args = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] std::chrono::steady_clock::time_point spawned() const { return spawned_; }
  [[nodiscard]] bool running() const;
  [[nodiscard]] std::string output() const;
  // Its last lines, for a report of what went wrong.
  [[nodiscard]] std::string output_tail(std::size_t lines = 15) const;

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point spawned_;
  std::string output_path_;
};

}  // namespace bench
