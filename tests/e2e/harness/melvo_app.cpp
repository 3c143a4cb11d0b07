#include "tests/e2e/harness/melvo_app.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace e2e {

std::string front_end_url() { return MELVO_FRONT_END_URL_TEXT; }

std::string program_path() {
  const char* other = std::getenv("MELVO_E2E_PROGRAM");
  return other != nullptr && *other != '\0' ? other : MELVO_BINARY;
}

std::string program_backend() { return MELVO_E2E_BACKEND; }

int front_end_port() {
  const std::string url = front_end_url();
  const auto colon = url.rfind(':');
  return std::stoi(url.substr(colon + 1));
}

std::map<std::string, std::string> MelvoApp::environment(const std::string& display, const TempDir& home) {
  const std::string root = home.path();
  for (const char* sub : {"/data", "/cache", "/config", "/runtime"}) {
    std::filesystem::create_directories(root + sub);
  }
  chmod((root + "/runtime").c_str(), 0700);
  return {
      {"DISPLAY", display},
      {"HOME", root},
      {"XDG_DATA_HOME", root + "/data"},
      {"XDG_CACHE_HOME", root + "/cache"},
      {"XDG_CONFIG_HOME", root + "/config"},
      {"XDG_RUNTIME_DIR", root + "/runtime"},
      // No session bus unless a test brings one: GLib must not launch its own.
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/runtime/no-bus"},
      {"WAYLAND_DISPLAY", ""},
      // The tests run as root, and Chromium's sandbox refuses to start as
      // root: the Qt backend's engine is told so here, in the tests' own
      // environment; the program never turns its sandbox off by itself.
      {"QTWEBENGINE_DISABLE_SANDBOX", getuid() == 0 ? "1" : ""},
  };
}

MelvoApp::MelvoApp(const std::string& display, const TempDir& home, std::map<std::string, std::string> env,
                   std::vector<std::string> args) {
  static std::atomic<int> counter{0};
  auto full = environment(display, home);
  for (auto& [name, value] : env) full[name] = value;
  output_path_ = home.path() + "/melvo-" + std::to_string(counter++) + ".log";
  std::vector<std::string> argv{program_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = spawn_process(argv, full, output_path_);
}

MelvoApp::~MelvoApp() {
  if (!exited_) {
    kill_now(SIGKILL);
    e2e::wait_for_exit(pid_, std::chrono::seconds(5));
  }
}

std::optional<int> MelvoApp::wait_for_exit(std::chrono::milliseconds timeout) {
  auto code = e2e::wait_for_exit(pid_, timeout);
  if (code) exited_ = true;
  return code;
}

std::string MelvoApp::output() const { return read_file(output_path_); }

void MelvoApp::kill_now(int signal) {
  // The program's whole process group: its web engine processes too.
  ::kill(-pid_, signal);
}

}  // namespace e2e
