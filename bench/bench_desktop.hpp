#pragma once
// The desktop one program runs in for one measurement, as users have it: an
// X server, a session bus with a tray host on it, a runtime folder of its
// own, and the subject's home.
#include <map>
#include <optional>
#include <string>

#include "tests/e2e/harness/dbus_session.hpp"
#include "tests/e2e/harness/process.hpp"
#include "tests/e2e/harness/pulse_audio_server.hpp"
#include "tests/e2e/harness/status_notifier_watcher.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace bench {

struct BenchDesktop {
  explicit BenchDesktop(const e2e::TempDir& home_folder, bool with_window_manager = false)
      : x(with_window_manager), tray(bus.address()), home(home_folder) {}

  // A sound server of its own whose microphone plays a tone, for a call.
  void add_sound() { sound.emplace(home); }
  // The environment a program starts with here.
  [[nodiscard]] std::map<std::string, std::string> environment() const;

  e2e::Xvfb x;
  e2e::DbusSession bus;
  e2e::StatusNotifierWatcher tray;
  const e2e::TempDir& home;
  e2e::TempDir runtime;  // a login session's, new with each desktop
  std::optional<e2e::PulseAudioServer> sound;
};

}  // namespace bench
