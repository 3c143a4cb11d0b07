#pragma once
// A private PulseAudio server for one test, in the home's runtime folder, as
// the program's sound server: two null sinks ("speaker", the default sink,
// and "mic") and the source "microphone", the default source, which hears
// what plays into "mic": a steady tone.
#include <sys/types.h>

#include <string>

#include "tests/e2e/harness/process.hpp"

namespace e2e {

class PulseAudioServer {
 public:
  explicit PulseAudioServer(const TempDir& home);
  ~PulseAudioServer();
  PulseAudioServer(const PulseAudioServer&) = delete;
  PulseAudioServer& operator=(const PulseAudioServer&) = delete;

  // What pactl prints for the arguments, for example "list short sink-inputs".
  std::string pactl(const std::string& arguments) const;
  [[nodiscard]] std::string log() const;

 private:
  const TempDir& home_;
  pid_t daemon_ = -1;
  pid_t tone_ = -1;
};

}  // namespace e2e
