/*
 * Helpers for a test's child processes. spawn_process forks and execs a command in its own process
 * group, with environment changes and an output file. wait_for_exit polls for that child until a
 * deadline. page_processes walks /proc to find the web-engine processes below a program. TempDir
 * makes a scratch folder for logs and homes and removes it with everything in it.
 */
#include "tests/e2e/harness/process.hpp"

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

pid_t spawn_process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    const std::string& output_path) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A test that dies takes its children with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A group of its own lets callers signal the whole tree with kill(-pid), as the sound server's
    // destructor does.
    setpgid(0, 0);
    for (const auto& [name, value] : env) {
      // An empty value removes the variable instead of setting it to an empty string.
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    // If the file cannot be opened, the child keeps writing to the test's own output.
    const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // The parent sees 127 from wait_for_exit when the command could not be executed.
    _exit(127);
  }
  return pid;
}

std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // Example: a child killed by SIGKILL (9) reports 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return std::nullopt;
    }
    // Polls every 10 ms. A zero time-out still checks once before giving up.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {

// Parent and command name of every process, from /proc.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string name;
};

std::vector<ProcessEntry> all_processes() {
  std::vector<ProcessEntry> entries;
  for (const auto& dir : std::filesystem::directory_iterator("/proc")) {
    const std::string base = dir.path().filename().string();
    // Only all-digit names in /proc are processes.
    if (base.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(dir.path().string() + "/stat");
    // pid (name) state parent ...: the name may hold spaces and brackets.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    ProcessEntry entry;
    entry.pid = std::stoi(base);
    entry.name = stat.substr(open + 1, close - open - 1);
    // Everything after the last ')' starts with the state and then the parent pid, so the second
    // word read is the parent.
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    rest >> state >> entry.parent;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::vector<pid_t> page_processes(pid_t program) {
  const auto entries = all_processes();
  std::vector<pid_t> under{program};
  std::vector<pid_t> found;
  // Breadth-first: under grows as children are found, so grandchildren are visited in later
  // rounds. The process list is read once, so processes started during the walk are missed.
  for (std::size_t at = 0; at < under.size(); ++at) {
    for (const auto& entry : entries) {
      if (entry.parent != under[at]) continue;
      under.push_back(entry.pid);
      const std::string command_line = read_file("/proc/" + std::to_string(entry.pid) + "/cmdline");
      // The command name in stat is cut to 15 characters, hence the shortened WebKit name.
      // QtWebEngine processes count only when their command line marks them as renderers.
      if (entry.name == "WebKitWebProces" ||
          (entry.name.starts_with("QtWebEngine") && command_line.find("--type=renderer") != std::string::npos)) {
        found.push_back(entry.pid);
      }
    }
  }
  return found;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "melvo-e2e-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the path of the created folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors are ignored so that the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace e2e
