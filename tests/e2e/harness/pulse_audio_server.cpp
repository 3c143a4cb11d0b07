/*
 * Starts a PulseAudio daemon for one test with the home's environment and waits until pactl can
 * reach it. It then sets the default sink and source and feeds a looping tone into the "mic" sink,
 * which the "microphone" source hears. pactl runs one-off commands against the same server. The
 * destructor stops the tone pipeline before the daemon.
 */
#include "tests/e2e/harness/pulse_audio_server.hpp"

#include <signal.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/e2e/harness/melvo_app.hpp"

namespace e2e {

namespace {

using namespace std::chrono_literals;

constexpr int rate = 48000;

// One second of a 440 Hz tone, 16-bit mono, played over and over.
void write_tone(const std::string& path) {
  // rate samples make one second at 48000 Hz. An amplitude of 8000 stays well inside the 16-bit
  // range of ±32767.
  std::vector<std::int16_t> samples(rate);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
  }
  // Two bytes per sample, written raw with no header, as pacat --raw reads them.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

std::map<std::string, std::string> sound_environment(const TempDir& home) {
  // No display is passed and DISPLAY is erased, so the sound tools run with no X display set.
  auto env = MelvoApp::environment("", home);
  env.erase("DISPLAY");
  return env;
}

}  // namespace

PulseAudioServer::PulseAudioServer(const TempDir& home) : home_(home) {
  const auto env = sound_environment(home);
  daemon_ = spawn_process({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=true",
                           "--log-target=stderr", "-L", "module-native-protocol-unix", "-L",
                           "module-null-sink sink_name=speaker", "-L", "module-null-sink sink_name=mic", "-L",
                           "module-remap-source master=mic.monitor source_name=microphone"},
                          env, home.path() + "/pulseaudio.log");
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (true) {
    // Each try waits up to 5 s for pactl info to succeed. After 15 s the constructor throws with
    // the daemon's log.
    const pid_t info = spawn_process({"pactl", "info"}, env, home.path() + "/pactl.log");
    if (e2e::wait_for_exit(info, 5s) == 0) break;
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("pulseaudio did not start: " + log());
    std::this_thread::sleep_for(100ms);
  }
  pactl("set-default-sink speaker");
  pactl("set-default-source microphone");
  const std::string tone = home.path() + "/tone.raw";
  write_tone(tone);
  // The shell loop replays the one-second file forever into pacat. The file name reaches the
  // script as $0.
  tone_ = spawn_process({"sh", "-c",
                         "while cat \"$0\"; do :; done | pacat --playback --device=mic --format=s16le --rate=48000 "
                         "--channels=1 --raw",
                         tone},
                        env, home.path() + "/pacat.log");
}

PulseAudioServer::~PulseAudioServer() {
  // The tone pipeline is stopped before the daemon it plays into. Signals go to the whole group,
  // so cat and pacat stop along with sh. SIGKILL follows if SIGTERM takes more than 5 s.
  for (pid_t pid : {tone_, daemon_}) {
    if (pid <= 0) continue;
    ::kill(-pid, SIGTERM);
    if (!e2e::wait_for_exit(pid, 5s)) {
      ::kill(-pid, SIGKILL);
      e2e::wait_for_exit(pid, 5s);
    }
  }
}

std::string PulseAudioServer::pactl(const std::string& arguments) const {
  const std::string output = home_.path() + "/pactl-output.log";
  // The shell splits arguments into words, and exec makes pid pactl itself. Each call overwrites
  // the same output file. A time-out is not checked, so the text read back may be partial.
  const pid_t pid = spawn_process({"sh", "-c", "exec pactl " + arguments}, sound_environment(home_), output);
  e2e::wait_for_exit(pid, 10s);
  return read_file(output);
}

std::string PulseAudioServer::log() const { return read_file(home_.path() + "/pulseaudio.log"); }

}  // namespace e2e
