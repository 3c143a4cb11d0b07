#pragma once
// A real notification daemon (dunst) on the test's session bus and X
// display, and what the test asks of it through its own control interface.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/harness/process.hpp"

namespace e2e {

struct ReceivedNotification {
  std::string app_name;
  std::string summary;
  std::string body;
};

class NotificationDaemon {
 public:
  NotificationDaemon(const std::string& display, const std::string& bus_address, const TempDir& home);
  ~NotificationDaemon();
  NotificationDaemon(const NotificationDaemon&) = delete;
  NotificationDaemon& operator=(const NotificationDaemon&) = delete;

  // How many notifications it shows now.
  int displayed() const;
  // The notifications it has shown and that are gone now, newest first.
  std::vector<ReceivedNotification> history() const;
  // What dunst's click on the newest shown notification does ("do_action,
  // close_current"): its default action, then it is closed.
  void click_newest() const;
  // Takes every shown one off the desktop, into the history.
  void close_all() const;
  [[nodiscard]] std::string log() const;

 private:
  std::string bus_address_;
  std::string log_path_;
  pid_t daemon_ = -1;
};

}  // namespace e2e
