#pragma once
// Counts the Notify calls that cross a session bus, as a monitor of that bus
// sees them: what the program sent, whether or not a service took it.
#include <gio/gio.h>

#include <atomic>
#include <string>

namespace e2e {

class NotifyCallCounter {
 public:
  explicit NotifyCallCounter(const std::string& bus_address);
  ~NotifyCallCounter();
  NotifyCallCounter(const NotifyCallCounter&) = delete;
  NotifyCallCounter& operator=(const NotifyCallCounter&) = delete;

  [[nodiscard]] int count() const { return count_.load(); }

 private:
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data);

  GDBusConnection* connection_ = nullptr;
  guint filter_ = 0;
  std::atomic<int> count_{0};
};

}  // namespace e2e
