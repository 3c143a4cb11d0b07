#pragma once
// Another program run by a test: its command line, its exit code and what it
// wrote to standard output and standard error, with a time limit.
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace melvo_windows_test {

class ChildProcess {
 public:
  // Starts program with args; its output goes to a file of its own.
  ChildProcess(const std::wstring& program, const std::vector<std::wstring>& args,
               const std::wstring& working_directory = L"");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] bool started() const { return process_ != nullptr; }
  // Why it could not be started: the system's error code.
  [[nodiscard]] DWORD start_error() const { return start_error_; }
  [[nodiscard]] DWORD id() const { return id_; }
  // The exit code, or nothing when it has not ended within limit.
  std::optional<DWORD> wait(std::chrono::milliseconds limit);
  [[nodiscard]] bool running() const;
  // What it has written so far.
  [[nodiscard]] std::string output() const;
  void kill();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  DWORD start_error_ = 0;
  std::wstring output_path_;
};

// The whole file, or nothing when it cannot be read.
std::string read_file(const std::wstring& path);

// The path of the running test program's own executable.
std::wstring own_executable();

// Waits until condition holds or limit passes; true when it held.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

}  // namespace melvo_windows_test
