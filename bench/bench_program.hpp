#pragma once
// One of the two programs a benchmark compares, started in a private home on
// an X display, and ended with its whole process tree.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/harness/process.hpp"

namespace bench {

enum class Subject { Melvo, Minimal };

std::string subject_name(Subject subject);

// The front-end page both programs load.
std::string page_address();

// Orphaned helper processes of a killed program become this process's
// children, so they can be reaped before the next measurement.
void become_subreaper();

class RunningProgram {
 public:
  // minimal_args go to the minimal program after the page address.
  RunningProgram(Subject subject, const std::string& display, const e2e::TempDir& home,
                 const std::vector<std::string>& minimal_args = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] std::chrono::steady_clock::time_point spawned() const { return spawned_; }
  [[nodiscard]] bool running() const;
  [[nodiscard]] std::string output() const;

 private:
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point spawned_;
  std::string output_path_;
};

}  // namespace bench
