#pragma once
// A private D-Bus session bus for one test, as a desktop session has one. It
// listens on a socket of its own folder, so that it can be restarted at the
// same address, as a session's bus is after a crash.
#include <sys/types.h>

#include <string>

#include "tests/e2e/harness/process.hpp"

namespace e2e {

class DbusSession {
 public:
  DbusSession();
  ~DbusSession();
  DbusSession(const DbusSession&) = delete;
  DbusSession& operator=(const DbusSession&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  [[nodiscard]] const std::string& address() const { return address_; }

  // Kills the daemon, every connection with it, and starts a new one at the
  // same address.
  void restart();
  // The same in two steps, for a bus that stays away a while.
  void end();
  void launch();

 private:

  TempDir folder_;
  pid_t daemon_ = -1;
  std::string address_;
};

}  // namespace e2e
