#pragma once
// A desktop for one test: an X server with a window manager, a private
// session bus with the test's tray host on it, the fixture front end, and a
// home in which the program is started, once or more.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness/dbus_session.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/status_notifier_watcher.hpp"
#include "tests/e2e/harness/x_window.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace e2e {

struct DesktopOptions {
  std::string page_steps = {};  // the page's /test-script.js
  bool with_watcher = true;
  std::map<std::string, std::string> env = {};  // added to every start
};

class DesktopSession {
 public:
  explicit DesktopSession(DesktopOptions options = {});

  // Starts the program in this desktop and home; it lives until the session
  // ends or it exits. env is added for this start only (an empty value
  // unsets).
  MelvoApp& start(std::vector<std::string> args = {}, const std::map<std::string, std::string>& env = {});
  // The main window of the first start, once its page has loaded.
  Window main_window();

  Display* display() { return connection.get(); }

  Xvfb x{/*with_window_manager=*/true};
  DbusSession bus;
  std::optional<StatusNotifierWatcher> watcher;
  FixtureServer front_end;
  TempDir home;
  XConnection connection;

 private:
  DesktopOptions options_;
  std::vector<std::unique_ptr<MelvoApp>> starts_;
};

// Polls condition until it holds or timeout passes; true when it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace e2e
