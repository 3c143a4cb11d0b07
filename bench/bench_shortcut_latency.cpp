// Latency of a global shortcut, from the key event to the page's listener:
// for each of N presses of the push-to-talk combination, the time from the
// XTest press of its main key to the page's kisayol "Pressed", and from the
// XTest release of that key to the page's "Released".
//
// How it is timed: the bench reads CLOCK_REALTIME just before it sends each
// key event; the page stamps each event in its listener with
// performance.timeOrigin + performance.now(), which is the same wall clock
// on the same machine, and reports the stamps afterwards. Stamping on the
// bench side when the page's report arrives would add the report's own
// HTTP round trip. The page is served cross-origin isolated, so the page's
// clock is not coarsened to whole milliseconds.
//
// The hold time of each press is drawn at random from 100 to 250 ms, so the
// releases fall at every phase of the key watch's 50 ms query interval:
// release latency should then spread over 0 to 50 ms plus the delivery.
//
//   bench_shortcut_latency [--presses N]    (N >= 1, default 200)
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/fixture_front_end.hpp"
#include "bench/bench_program.hpp"
#include "bench/sample_stats.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/x_keyboard.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* page_script = R"js(
"use strict";
kisayolPaneli.ayarla({ ptt: "Ctrl+Shift+A", mik: "Ctrl+Shift+B", kulaklik: "F9" });
let stamps = 0;
window.__TRELLIS__.event
  .listen("kisayol", (event) => {
    const at = performance.timeOrigin + performance.now();
    report("stamp", [stamps++, event.payload.ad, event.payload.durum, at]);
  })
  .then(() => report("bench-ready", self.crossOriginIsolated === true));
)js";

double wall_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void print(const std::string& what, const std::vector<double>& samples_ms) {
  double sum = 0;
  for (double s : samples_ms) sum += s;
  std::cout << what << " (" << samples_ms.size() << "): p50 " << bench::fixed(bench::percentile(samples_ms, 0.5), 2)
            << " ms, p90 " << bench::fixed(bench::percentile(samples_ms, 0.9), 2) << " ms, p99 "
            << bench::fixed(bench::percentile(samples_ms, 0.99), 2) << " ms, min "
            << bench::fixed(bench::percentile(samples_ms, 0.0), 2) << " ms, max "
            << bench::fixed(bench::percentile(samples_ms, 1.0), 2) << " ms, mean "
            << bench::fixed(samples_ms.empty() ? 0 : sum / static_cast<double>(samples_ms.size()), 2) << " ms"
            << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  int presses = 200;
  if (argc == 3 && std::string(argv[1]) == "--presses") presses = std::atoi(argv[2]);
  if ((argc != 1 && argc != 3) || presses < 1) {
    std::cerr << "usage: " << argv[0] << " [--presses N]\n";
    return 2;
  }
  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/true);
  if (!server) return 1;
  server->set_test_script(page_script);

  e2e::Xvfb x;
  e2e::TempDir home;
  e2e::MelvoApp melvo(x.display(), home);
  const auto answer = server->wait_for_report("kisayollari_ayarla", 30s);
  const auto ready = server->wait_for_report("bench-ready", 30s);
  if (!answer || !ready) {
    std::cerr << "the page did not set its shortcuts or does not listen\n" << melvo.output();
    return 1;
  }
  if (json::parse(*answer)["value"][0].value("kayitli", false) != true) {
    std::cerr << "ptt did not register: " << *answer << "\n";
    return 1;
  }
  if (*ready != "true") std::cerr << "the page is not cross-origin isolated: its stamps are whole milliseconds\n";
  std::cout << "page " << bench::page_address() << "; " << presses
            << " presses of Ctrl+Shift+A, each held 100 to 250 ms" << std::endl;

  e2e::XKeyboard keys(x.display());
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> hold_ms(100, 250);
  std::vector<double> pressed_at, released_at;
  std::this_thread::sleep_for(500ms);
  for (int i = 0; i < presses; ++i) {
    keys.press("Control_L");
    keys.press("Shift_L");
    pressed_at.push_back(wall_clock_ms());
    keys.press("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms(random)));
    released_at.push_back(wall_clock_ms());
    keys.release("a");
    keys.release("Shift_L");
    keys.release("Control_L");
    // Past the watch's interval, so that each press ends before the next.
    std::this_thread::sleep_for(120ms);
  }

  const std::size_t expected = 2 * static_cast<std::size_t>(presses);
  (void)server->wait_for_report("stamp", 10s, expected - 1);
  std::this_thread::sleep_for(300ms);
  const auto stamps = server->reports("stamp");
  std::vector<json> events(expected);
  for (const auto& body : stamps) {
    const json stamp = json::parse(body);
    const auto index = stamp[0].get<std::size_t>();
    if (index < expected) events[index] = stamp;
  }
  if (stamps.size() != expected) {
    std::cerr << "the page got " << stamps.size() << " events for " << presses << " presses\n";
    return 1;
  }
  std::vector<double> press_latency, release_latency;
  for (std::size_t i = 0; i < static_cast<std::size_t>(presses); ++i) {
    const json& down = events[2 * i];
    const json& up = events[2 * i + 1];
    if (down[1] != "ptt" || down[2] != "Pressed" || up[1] != "ptt" || up[2] != "Released") {
      std::cerr << "press " << i << " gave " << down.dump() << " then " << up.dump() << "\n";
      return 1;
    }
    press_latency.push_back(down[3].get<double>() - pressed_at[i]);
    release_latency.push_back(up[3].get<double>() - released_at[i]);
  }
  print("press   -> page", press_latency);
  print("release -> page", release_latency);
  return 0;
}
