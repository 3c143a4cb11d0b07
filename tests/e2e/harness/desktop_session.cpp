/*
 * Assembles a test desktop from its public members and starts the program in it, keeping every
 * start alive in starts_. Members are built in declaration order and destroyed in reverse, so the
 * started programs end before the connection, home, front end, bus and X server they use.
 */
#include "tests/e2e/harness/desktop_session.hpp"

#include <thread>

namespace e2e {

using namespace std::chrono_literals;

DesktopSession::DesktopSession(DesktopOptions options)
    : front_end("127.0.0.1", front_end_port()), connection(x.display()), options_(std::move(options)) {
  // The tray host joins the bus only when asked; the bus already exists by then.
  if (options_.with_watcher) watcher.emplace(bus.address());
  front_end.set_test_script(options_.page_steps);
}

MelvoApp& DesktopSession::start(std::vector<std::string> args, const std::map<std::string, std::string>& extra) {
  // Later entries win: the options' env, then the bus address, then extra; NO_AT_BRIDGE is set
  // only when the options leave it out, and extra may still replace it.
  auto env = options_.env;
  env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  // This desktop has no accessibility bus for GTK to look for.
  env.try_emplace("NO_AT_BRIDGE", "1");
  for (const auto& [name, value] : extra) env[name] = value;
  starts_.push_back(std::make_unique<MelvoApp>(x.display(), home, env, std::move(args)));
  return *starts_.back();
}

Window DesktopSession::main_window() {
  auto window = connection.find_window("Melvo", 20s);
  if (!window) throw std::runtime_error("no main window");
  if (!front_end.wait_for_report("loaded", 20s)) throw std::runtime_error("the front end did not load");
  return *window;
}

// condition is checked at least once, even with a zero timeout, and then every 50 ms until the
// deadline has passed.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

}  // namespace e2e
