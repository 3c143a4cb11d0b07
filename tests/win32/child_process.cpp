/*
 * Runs another program for a test with its standard output and error sent to a fresh temporary
 * file, then lets the test wait for it, poll it, read what it wrote and kill it. The constructor
 * stores either the process handle and id or the error code from starting it. Every other member
 * treats a null handle as not started. The destructor kills a process that is still running and
 * deletes the output file.
 */
#include "tests/win32/child_process.hpp"

#include <atomic>

namespace melvo_windows_test {

namespace {

// Wraps arg in double quotes and puts a backslash before each quote inside it, e.g. a"b becomes
// "a\"b".
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

std::wstring temporary_file() {
  // The process id keeps names apart across test programs running at once, and the atomic counter
  // keeps them apart across children of one program, even across threads.
  static std::atomic<unsigned> counter{0};
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"melvo-child-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter) + L".txt";
}

}  // namespace

std::string read_file(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

std::wstring own_executable() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

ChildProcess::ChildProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                           const std::wstring& working_directory)
    : output_path_(temporary_file()) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  // The handle is inheritable and CreateProcessW is told to inherit handles, so the child writes
  // into it; the parent closes its own copy once the child has started.
  HANDLE output = CreateFileW(output_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::wstring command = quoted(program);
  for (const auto& arg : args) command += L" " + quoted(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Standard input is passed through from the test program.
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     working_directory.empty() ? nullptr : working_directory.c_str(), &startup, &info) != FALSE) {
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(info.hThread);
  } else {
    start_error_ = GetLastError();
  }
  CloseHandle(output);
}

ChildProcess::~ChildProcess() {
  if (process_ != nullptr) {
    if (running()) kill();
    CloseHandle(process_);
  }
  DeleteFileW(output_path_.c_str());
}

std::optional<DWORD> ChildProcess::wait(std::chrono::milliseconds limit) {
  if (process_ == nullptr) return std::nullopt;
  // A timeout and a failed wait both give nothing.
  if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

bool ChildProcess::running() const {
  return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::string ChildProcess::output() const { return read_file(output_path_); }

void ChildProcess::kill() {
  if (process_ == nullptr) return;
  TerminateProcess(process_, 1);
  // Waits up to five seconds for the process to end after terminating it.
  WaitForSingleObject(process_, 5000);
}

}  // namespace melvo_windows_test
