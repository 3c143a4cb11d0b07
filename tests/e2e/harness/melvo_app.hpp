#pragma once
// The real program, started for one test with a private home and runtime
// folder.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/process.hpp"

namespace e2e {

// The front end's address that the program was built with.
std::string front_end_url();
int front_end_port();

// The program the tests start: this build's, or the one MELVO_E2E_PROGRAM
// names (another build of the same backend and front-end address, such as a
// sanitizer build, which then needs no tests of its own).
std::string program_path();
// This build's backend: "qt" or "gtk".
std::string program_backend();

class MelvoApp {
 public:
  // env entries override the test environment; an empty value unsets.
  MelvoApp(const std::string& display, const TempDir& home, std::map<std::string, std::string> env = {},
           std::vector<std::string> args = {});
  ~MelvoApp();
  MelvoApp(const MelvoApp&) = delete;
  MelvoApp& operator=(const MelvoApp&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  [[nodiscard]] std::string output() const;
  void kill_now(int signal);

  static std::map<std::string, std::string> environment(const std::string& display, const TempDir& home);

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_path_;
};

}  // namespace e2e
