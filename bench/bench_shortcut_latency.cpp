// Latency of a global shortcut: for each press of the push-to-talk
// combination, the time from the XTest press of its main key to the page's
// kisayol "Pressed", and from the XTest release of that key to the page's
// "Released"; beside it the floor, a bare X grab with a 50 ms release poll
// (minimal_key_grab), stamped in that program as it sees each event. Rounds
// of presses alternate between the subjects, each in a desktop of its own.
//
// How it is timed: the bench reads CLOCK_REALTIME just before it sends each
// key event; the page stamps each event first thing in its only listener
// with performance.timeOrigin + performance.now(), the same wall clock on the
// same machine, and reports the stamps afterwards (stamping on the bench
// side when a report arrives would add the report's own HTTP round trip).
// The page is nothing but that listener, served cross-origin isolated so
// that its clock is fine-grained.
//
// The hold time of each press is drawn at random from 100 to 250 ms, so the
// releases fall at every phase of the 50 ms poll: release latency spreads
// over 0 to 50 ms plus the delivery.
//
//   bench_shortcut_latency [--rounds N] [--presses N] [--melvo-gtk PATH] [--melvo-qt PATH]
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <expected>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_desktop.hpp"
#include "bench/bench_program.hpp"
#include "bench/command_line.hpp"
#include "bench/comparison_line.hpp"
#include "bench/fixture_front_end.hpp"
#include "bench/process_tree.hpp"
#include "bench/round_order.hpp"
#include "bench/sample_stats.hpp"
#include "bench/subject.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/x_keyboard.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using bench::Subject;

struct Options {
  int rounds = 6;
  int presses = 50;
};

constexpr const char* page = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Melvo shortcut benchmark</title></head><body><script>
"use strict";
const report = (name, value) => fetch("/report/" + name, { method: "POST", body: JSON.stringify(value) });
const trellis = window.__TRELLIS__;
let stamps = 0;
trellis.event
  .listen("kisayol", (event) => {
    const at = performance.timeOrigin + performance.now();
    report("stamp", [stamps++, event.payload.ad, event.payload.durum, at]);
  })
  .then(() => trellis.core.invoke("kisayollari_ayarla",
                                  { kisayollar: { ptt: "Ctrl+Shift+A", mik: "Ctrl+Shift+B", kulaklik: "F9" } }))
  .then((records) => report("bench-ready", { isolated: self.crossOriginIsolated === true, records }))
  .catch((error) => report("bench-ready", { error: String(error) }));
</script></body></html>
)html";

struct Latencies {
  std::vector<double> press_ms, release_ms;
};

// One event as a subject saw it: "Pressed" or "Released", and when.
struct Seen {
  std::string what;
  double at_ms = 0;
};

double wall_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Waits until the subject can see the combination.
std::optional<std::string> wait_until_ready(const Subject& subject, const bench::RunningProgram& program,
                                            const e2e::FixtureServer& server, std::size_t earlier) {
  if (subject.floor) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (program.output().find("ready\n") == std::string::npos) {
      if (!program.running() || std::chrono::steady_clock::now() > deadline) return "the grab did not start\n" + program.output_tail();
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  const auto ready = server.wait_for_report("bench-ready", 60s, earlier);
  if (!ready) return "the page did not set its shortcuts or does not listen\n" + program.output_tail();
  const auto body = json::parse(*ready, nullptr, false);
  if (!body.is_object() || !body.contains("records") || body["records"][0].value("kayitli", false) != true) {
    return "ptt did not register: " + *ready;
  }
  if (!body.value("isolated", false)) std::cout << subject.name << ": the page's stamps are coarse" << std::endl;
  return std::nullopt;
}

std::vector<Seen> events_seen(const Subject& subject, const bench::RunningProgram& program,
                              const e2e::FixtureServer& server, std::size_t earlier, std::size_t expected) {
  std::vector<Seen> seen;
  if (subject.floor) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      seen.clear();
      std::istringstream lines(program.output());
      std::string what;
      double at = 0;
      while (lines >> what) {
        if (what == "Pressed" || what == "Released") {
          if (lines >> at) seen.push_back({what, at});
        }
      }
      if (seen.size() >= expected || std::chrono::steady_clock::now() > deadline) return seen;
      std::this_thread::sleep_for(50ms);
    }
  }
  (void)server.wait_for_report("stamp", 5s, earlier + expected - 1);
  std::this_thread::sleep_for(300ms);
  const auto stamps = server.reports("stamp");
  seen.resize(stamps.size() > earlier ? stamps.size() - earlier : 0);
  for (std::size_t i = earlier; i < stamps.size(); ++i) {
    const json stamp = json::parse(stamps[i], nullptr, false);
    if (!stamp.is_array() || stamp.size() != 4) continue;
    const auto index = stamp[0].get<std::size_t>();
    if (index >= seen.size() || stamp[1] != "ptt") continue;
    seen[index] = {stamp[2].get<std::string>(), stamp[3].get<double>()};
  }
  return seen;
}

std::expected<Latencies, std::string> measure(const Subject& subject, int presses, e2e::FixtureServer& server,
                                              std::mt19937& random) {
  bench::BenchDesktop desktop(*subject.home);
  const std::size_t earlier_ready = server.reports("bench-ready").size();
  const std::size_t earlier_stamps = server.reports("stamp").size();
  bench::RunningProgram program(subject, desktop, subject.floor ? std::vector<std::string>{"a"} : std::vector<std::string>{});
  if (auto failure = wait_until_ready(subject, program, server, earlier_ready)) return std::unexpected(*failure);

  e2e::XKeyboard keys(desktop.x.display());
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
    // Past the poll's interval, so that each press ends before the next.
    std::this_thread::sleep_for(120ms);
  }

  const std::size_t expected = 2 * static_cast<std::size_t>(presses);
  const auto seen = events_seen(subject, program, server, earlier_stamps, expected);
  if (seen.size() != expected) {
    return std::unexpected("saw " + std::to_string(seen.size()) + " events for " + std::to_string(presses) +
                           " presses");
  }
  Latencies latencies;
  for (std::size_t i = 0; i < static_cast<std::size_t>(presses); ++i) {
    const Seen& down = seen[2 * i];
    const Seen& up = seen[2 * i + 1];
    if (down.what != "Pressed" || up.what != "Released") {
      return std::unexpected("press " + std::to_string(i) + " gave " + down.what + " then " + up.what);
    }
    latencies.press_ms.push_back(down.at_ms - pressed_at[i]);
    latencies.release_ms.push_back(up.at_ms - released_at[i]);
  }
  return latencies;
}

std::string figures(const std::vector<double>& samples_ms) {
  return "p50 " + bench::fixed(bench::percentile(samples_ms, 0.5), 2) + " ms, p90 " +
         bench::fixed(bench::percentile(samples_ms, 0.9), 2) + " ms, p99 " +
         bench::fixed(bench::percentile(samples_ms, 0.99), 2) + " ms, max " +
         bench::fixed(bench::percentile(samples_ms, 1.0), 2) + " ms";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto chosen = bench::read_command_line(argc, argv, {{"--rounds", &options.rounds, 1}, {"--presses", &options.presses, 1}});
  if (!chosen) return 2;
  // The programs, and the bare grab as the floor of them all.
  std::vector<Subject> subjects;
  for (const auto& s : *chosen) {
    if (!s.floor) subjects.push_back(s);
  }
  const std::size_t floor = subjects.size();
  subjects.push_back({"floor-x11-grab", "x11", true, MINIMAL_KEY_GRAB_BINARY});

  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/true);
  if (!server) return 1;
  server->set_index_page(page);
  std::cout << options.rounds << " rounds of " << options.presses
            << " presses of Ctrl+Shift+A, each held 100 to 250 ms; subjects";
  for (const auto& s : subjects) std::cout << " " << s.name;
  std::cout << "\nload average at the start: " << bench::load_average() << std::endl;

  std::mt19937 random(20240601);
  for (const auto& subject : subjects) {
    if (auto r = measure(subject, 10, *server, random); !r) {
      std::cout << "warm-up " << subject.name << " failed: " << r.error() << std::endl;
    }
  }

  std::vector<Latencies> pooled(subjects.size());
  std::vector<bench::PerRound> press_p50(subjects.size()), release_p50(subjects.size()), release_p99(subjects.size());
  for (int round = 1; round <= options.rounds; ++round) {
    for (std::size_t s : bench::round_order(subjects.size(), round)) {
      auto r = measure(subjects[s], options.presses, *server, random);
      if (!r) {
        std::cout << "round " << round << " " << subjects[s].name << " failed, not counted: " << r.error()
                  << std::endl;
        press_p50[s].push_back(std::nullopt);
        release_p50[s].push_back(std::nullopt);
        release_p99[s].push_back(std::nullopt);
        continue;
      }
      std::cout << "round " << round << " " << subjects[s].name << ": press " << figures(r->press_ms)
                << "; release " << figures(r->release_ms) << std::endl;
      press_p50[s].push_back(bench::percentile(r->press_ms, 0.5));
      release_p50[s].push_back(bench::percentile(r->release_ms, 0.5));
      release_p99[s].push_back(bench::percentile(r->release_ms, 0.99));
      pooled[s].press_ms.insert(pooled[s].press_ms.end(), r->press_ms.begin(), r->press_ms.end());
      pooled[s].release_ms.insert(pooled[s].release_ms.end(), r->release_ms.begin(), r->release_ms.end());
    }
  }

  std::cout << "\nall presses pooled:\n";
  bool all_met = true;
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    const auto& p = pooled[s];
    std::cout << "  " << subjects[s].name << " press -> event (" << p.press_ms.size() << "): " << figures(p.press_ms)
              << "\n  " << subjects[s].name << " release -> event (" << p.release_ms.size()
              << "): " << figures(p.release_ms) << "\n";
    if (s == floor) continue;
    const double press = bench::percentile(p.press_ms, 0.5);
    const double release = bench::percentile(p.release_ms, 0.99);
    const bool press_met = !p.press_ms.empty() && press < 5.0;
    const bool release_met = !p.release_ms.empty() && release <= 55.0;
    all_met &= press_met && release_met;
    std::cout << "  " << subjects[s].name << " goals: press p50 " << bench::fixed(press, 2) << " ms < 5 ms: " << (press_met ? "met" : "MISSED")
              << "; release p99 " << bench::fixed(release, 2) << " ms <= 55 ms: " << (release_met ? "met" : "MISSED")
              << "\n";
  }
  for (std::size_t s = 0; s < floor; ++s) {
    std::cout << "\n" << subjects[s].name << " against " << subjects[floor].name
              << ": medians of the rounds' figures (ms), median of the rounds' ratios\n";
    bench::print_comparison_head(subjects[s].name, subjects[floor].name);
    bench::print_comparison("press p50", press_p50[s], press_p50[floor], {}, 2);
    bench::print_comparison("release p50", release_p50[s], release_p50[floor], {}, 2);
    bench::print_comparison("release p99", release_p99[s], release_p99[floor], {}, 2);
  }
  std::cout << "\nload average at the end: " << bench::load_average() << "\n";
  std::cout << (all_met ? "all goals met" : "some goals MISSED") << std::endl;
  return 0;
}
