#pragma once
// Child processes of a test.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Starts argv with the test's environment plus env; standard output and error
// go to output_path.
pid_t spawn_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    const std::string& output_path);

// The exit code (128 + signal for a signal), or nothing on time-out.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout);

std::string read_file(const std::string& path);

// The processes under program that render its pages (the web engine's web
// or renderer processes), found by their names and command lines.
std::vector<pid_t> page_processes(pid_t program);

// A fresh folder under the temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace e2e
