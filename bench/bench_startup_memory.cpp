// Start-up time, memory and idle CPU of the program against the minimal
// program of its stack (and against the program of the other backend when
// one is given), in one run, loading the same fixture page.
//
// Each round starts every subject once, in turn (the order alternates from
// round to round), each in a desktop of its own: an X server, a session bus
// with a tray host, a private home. The page does the same things under all
// of them: it listens to the shortcut events, sets the shortcuts and turns
// the microphone off and on; under a floor these calls go to the floor's
// echo through a stand-in page interface. Then:
//   start-up: from spawn to the page's own "loaded" report reaching the
//             fixture server (the same page and report for all);
//   memory:   after settling, the PSS of the whole process tree (the
//             program and its web engine processes), from smaps_rollup;
//   idle CPU: processor time of the process tree over the idle window.
//
//   bench_startup_memory [--rounds N] [--settle SECONDS] [--idle SECONDS] [--wm] [--bare-floors]
//                        [--melvo-gtk PATH] [--melvo-qt PATH]
//
// The floors keep the page's storage on disk as the programs do, unless
// --bare-floors gives them their engine's default storage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_desktop.hpp"
#include "bench/bench_program.hpp"
#include "bench/command_line.hpp"
#include "bench/comparison_line.hpp"
#include "bench/fixture_front_end.hpp"
#include "bench/floor_arguments.hpp"
#include "bench/process_tree.hpp"
#include "bench/round_order.hpp"
#include "bench/run_time_meter.hpp"
#include "bench/sample_stats.hpp"
#include "bench/subject.hpp"
#include "tests/e2e/harness/fixture_server.hpp"

namespace {

using namespace std::chrono_literals;
using bench::Subject;

struct Options {
  int rounds = 10;
  int settle_s = 5;
  int idle_s = 20;
  bool window_manager = false;
  bool bare_floors = false;
};

struct Measurement {
  double startup_ms = 0;
  double startup_cpu_ms = 0;  // processor time of the tree until then: less sensitive to a busy machine
  double pss_mib = 0;
  double rss_mib = 0;
  double distinct_mib = 0;
  std::size_t processes = 0;
  std::string names;
  double idle_tick_ms = 0;  // from /proc/PID/stat, in whole clock ticks
  double idle_run_ms = 0;   // from schedstat, to the nanosecond
  std::size_t threads_ended = 0;
};

// What the page does once it has loaded, the same under every subject.
constexpr const char* page_activity = R"js(
"use strict";
(async () => {
  try {
    const core = window.__TRELLIS__.core;
    await core.invoke("kisayollari_ayarla", { kisayollar: { ptt: "Ctrl+Shift+A", mik: "Ctrl+Shift+B", kulaklik: "F9" } });
    await core.invoke("mikrofon_etiketi", { muted: true });
    await core.invoke("mikrofon_etiketi", { muted: false });
    report("activity", "done");
  } catch (error) {
    report("activity", "failed: " + String(error));
  }
})();
)js";

double mib(std::uint64_t kib) { return static_cast<double>(kib) / 1024.0; }

std::expected<Measurement, std::string> measure(const Subject& subject, const Options& options,
                                                const e2e::FixtureServer& server) {
  bench::BenchDesktop desktop(*subject.home, options.window_manager);
  const std::size_t earlier = server.reports("loaded").size();
  const std::size_t earlier_activity = server.reports("activity").size();
  const auto args = subject.floor
                        ? bench::floor_arguments(subject, {.page_interface = true, .storage = !options.bare_floors})
                        : std::vector<std::string>{};
  bench::RunningProgram program(subject, desktop, args);
  const auto report = server.wait_for_report("loaded", 60s, earlier);
  const auto loaded = std::chrono::steady_clock::now();
  const auto at_load = bench::sample_tree(program.pid(), false);
  if (!report || report->find(bench::page_address()) == std::string::npos) {
    return std::unexpected("no \"loaded\" report of " + bench::page_address() + (report ? " (got " + *report + ")" : "") +
                           "\n" + program.output_tail());
  }
  Measurement m;
  m.startup_ms = std::chrono::duration<double, std::milli>(loaded - program.spawned()).count();
  m.startup_cpu_ms = static_cast<double>(at_load.cpu_ticks) * bench::tick_ms();

  const auto activity = server.wait_for_report("activity", 30s, earlier_activity);
  if (!activity || *activity != "\"done\"") {
    return std::unexpected("the page's calls did not all succeed: " + activity.value_or("no report") + "\n" +
                           program.output_tail());
  }

  std::this_thread::sleep_for(std::chrono::seconds(options.settle_s));
  const auto memory = bench::sample_tree(program.pid(), true);
  m.pss_mib = mib(memory.pss_kib);
  m.rss_mib = mib(memory.rss_kib);
  m.distinct_mib = mib(memory.distinct_kib);
  m.processes = memory.processes.size();
  m.names = bench::process_names(memory.processes);

  const auto before = bench::sample_tree(program.pid(), false);
  bench::RunTimeMeter meter(program.pid());
  const auto idle_end = std::chrono::steady_clock::now() + std::chrono::seconds(options.idle_s);
  while (std::chrono::steady_clock::now() < idle_end) {
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(250ms, idle_end - std::chrono::steady_clock::now()));
    meter.poll();
  }
  const auto after = bench::sample_tree(program.pid(), false);
  if (!program.running() || after.processes.size() != before.processes.size()) {
    return std::unexpected("the process tree changed while idle: " + bench::process_names(before.processes) + " -> " +
                           bench::process_names(after.processes));
  }
  m.idle_tick_ms = static_cast<double>(after.cpu_ticks - before.cpu_ticks) * bench::tick_ms();
  m.idle_run_ms = meter.elapsed_ms();
  m.threads_ended = meter.threads_ended();
  return m;
}

void print(int round, const Subject& subject, const Measurement& m) {
  std::cout << "round " << round << " " << subject.name << ": start-up " << bench::fixed(m.startup_ms, 1)
            << " ms (CPU " << bench::fixed(m.startup_cpu_ms, 0) << " ms), PSS " << bench::fixed(m.pss_mib, 1)
            << " MiB (distinct pages " << bench::fixed(m.distinct_mib, 1) << " MiB, RSS " << bench::fixed(m.rss_mib, 1)
            << " MiB), " << m.processes << " processes (" << m.names << "), idle CPU "
            << bench::fixed(m.idle_run_ms, 2) << " ms (stat: " << bench::fixed(m.idle_tick_ms, 0) << " ms; "
            << m.threads_ended << " threads ended)" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto chosen = bench::read_command_line(
      argc, argv, {{"--rounds", &options.rounds, 1}, {"--settle", &options.settle_s, 0}, {"--idle", &options.idle_s, 1}},
      {{"--wm", &options.window_manager}, {"--bare-floors", &options.bare_floors}});
  if (!chosen) return 2;
  const auto& subjects = *chosen;
  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/false);
  if (!server) return 1;
  server->set_test_script(page_activity);
  std::cout << "page " << bench::page_address() << "; subjects";
  for (const auto& s : subjects) std::cout << " " << s.name;
  std::cout << "; " << options.rounds << " rounds, settle " << options.settle_s << " s, idle " << options.idle_s
            << " s" << (options.window_manager ? ", with a window manager" : "")
            << (options.bare_floors ? ", floors with their engine's default storage" : "")
            << "\nload average at the start: " << bench::load_average() << std::endl;

  // A warm-up round, not counted: the file cache, the engines' own caches.
  const Options warm_up{1, 0, 1, options.window_manager, options.bare_floors};
  for (const auto& subject : subjects) {
    if (auto m = measure(subject, warm_up, *server); !m) {
      std::cout << "warm-up " << subject.name << " failed: " << m.error() << std::endl;
    }
  }

  // results[subject][round - 1]; nothing where that round failed.
  std::vector<std::vector<std::optional<Measurement>>> results(subjects.size());
  for (int round = 1; round <= options.rounds; ++round) {
    for (std::size_t s : bench::round_order(subjects.size(), round)) {
      auto m = measure(subjects[s], options, *server);
      if (m) {
        print(round, subjects[s], *m);
        results[s].push_back(*m);
      } else {
        std::cout << "round " << round << " " << subjects[s].name << " failed, not counted: " << m.error()
                  << std::endl;
        results[s].push_back(std::nullopt);
      }
    }
  }

  auto column = [&](std::size_t s, double Measurement::*field) {
    bench::PerRound values;
    for (const auto& m : results[s]) values.push_back(m ? std::optional<double>((*m).*field) : std::nullopt);
    return values;
  };
  bool all_met = true;
  for (const auto& pair : bench::pairings(subjects)) {
    const auto goal = [&](bench::Goal g) { return pair.with_goals ? g : bench::Goal{}; };
    const bench::Goal within{bench::Goal::Kind::AtMostRatio, 1.05};
    const bench::Goal no_more{bench::Goal::Kind::NoMore, 0};
    auto line = [&](const std::string& what, double Measurement::*field, bench::Goal g, int decimals) {
      all_met &= bench::print_comparison(what, column(pair.subject, field), column(pair.against, field), goal(g),
                                         decimals);
    };
    std::cout << "\n" << subjects[pair.subject].name << " against " << subjects[pair.against].name
              << ": medians of the rounds, median of the rounds' ratios\n";
    bench::print_comparison_head(subjects[pair.subject].name, subjects[pair.against].name);
    line("start-up to loaded (ms)", &Measurement::startup_ms, within, 1);
    line("  CPU until loaded (ms)", &Measurement::startup_cpu_ms, {}, 0);
    line("PSS of the tree (MiB)", &Measurement::pss_mib, within, 1);
    line("  its distinct pages (MiB)", &Measurement::distinct_mib, {}, 1);
    line("  RSS, shared counted often (MiB)", &Measurement::rss_mib, {}, 1);
    line("idle CPU in " + std::to_string(options.idle_s) + " s (ms)", &Measurement::idle_run_ms, no_more, 2);
    line("  from /proc/PID/stat (ms)", &Measurement::idle_tick_ms, {}, 0);
  }
  std::cout << "\nload average at the end: " << bench::load_average() << "\n";
  std::cout << (all_met ? "all goals met" : "some goals MISSED") << std::endl;
  return 0;
}
