// Start-up time, memory and idle CPU of the program against the minimal
// GTK + WebKitGTK program, in one run, loading the same fixture page.
//
// Each round starts both programs one after the other (the order alternates
// from round to round), each under a private X server with a private home:
//   start-up: from spawn to the page's own "loaded" report reaching the
//             fixture server (the same page and report for both);
//   memory:   after settling, the PSS of the whole process tree (the program
//             and its web engine processes), from /proc/PID/smaps_rollup;
//   idle CPU: user + system time of the process tree over the idle window.
//
//   bench_startup_memory [--rounds N] [--settle SECONDS] [--idle SECONDS] [--wm]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/fixture_front_end.hpp"
#include "bench/bench_program.hpp"
#include "bench/process_tree.hpp"
#include "bench/run_time_meter.hpp"
#include "bench/sample_stats.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace {

using namespace std::chrono_literals;
using bench::Subject;

struct Options {
  int rounds = 10;
  int settle_s = 5;
  int idle_s = 20;
  bool window_manager = false;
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

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--rounds" && has_value) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--settle" && has_value) {
      options.settle_s = std::atoi(argv[++i]);
    } else if (arg == "--idle" && has_value) {
      options.idle_s = std::atoi(argv[++i]);
    } else if (arg == "--wm") {
      options.window_manager = true;
    } else {
      return false;
    }
  }
  return options.rounds > 0 && options.settle_s >= 0 && options.idle_s > 0;
}

double mib(std::uint64_t kib) { return static_cast<double>(kib) / 1024.0; }

std::optional<Measurement> measure(Subject subject, const Options& options, const e2e::FixtureServer& server) {
  e2e::Xvfb x(options.window_manager);
  e2e::TempDir home;
  const std::size_t earlier = server.reports("loaded").size();
  bench::RunningProgram program(subject, x.display(), home);
  const auto report = server.wait_for_report("loaded", 30s, earlier);
  const auto loaded = std::chrono::steady_clock::now();
  const auto at_load = bench::sample_tree(program.pid(), false);
  if (!report || report->find(bench::page_address()) == std::string::npos) {
    std::cerr << bench::subject_name(subject) << ": no \"loaded\" report of " << bench::page_address()
              << (report ? " (got " + *report + ")" : "") << "\n"
              << program.output();
    return std::nullopt;
  }
  Measurement m;
  m.startup_ms = std::chrono::duration<double, std::milli>(loaded - program.spawned()).count();
  m.startup_cpu_ms = static_cast<double>(at_load.cpu_ticks) * bench::tick_ms();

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
    std::cerr << bench::subject_name(subject) << ": the process tree changed while idle: "
              << bench::process_names(before.processes) << " -> " << bench::process_names(after.processes) << "\n";
  }
  m.idle_tick_ms = static_cast<double>(after.cpu_ticks - before.cpu_ticks) * bench::tick_ms();
  m.idle_run_ms = meter.elapsed_ms();
  m.threads_ended = meter.threads_ended();
  return m;
}

void print(int round, Subject subject, const Measurement& m) {
  std::cout << "round " << round << " " << bench::subject_name(subject) << ": start-up "
            << bench::fixed(m.startup_ms, 1) << " ms (CPU " << bench::fixed(m.startup_cpu_ms, 0) << " ms), PSS " << bench::fixed(m.pss_mib, 1) << " MiB (distinct pages "
            << bench::fixed(m.distinct_mib, 1) << " MiB, RSS " << bench::fixed(m.rss_mib, 1) << " MiB), " << m.processes << " processes (" << m.names
            << "), idle CPU " << bench::fixed(m.idle_run_ms, 2) << " ms (stat: " << bench::fixed(m.idle_tick_ms, 0)
            << " ms; " << m.threads_ended << " threads ended)" << std::endl;
}

std::vector<double> column(const std::vector<Measurement>& ms, double Measurement::*field) {
  std::vector<double> values;
  for (const auto& m : ms) values.push_back(m.*field);
  return values;
}

// One line of the summary. A target of 0 means "no more than the minimal
// program's", compared by difference since the floor may be near zero; a
// negative one marks a figure shown only to explain another.
bool summary_line(const std::string& what, double melvo, double minimal, double target, int decimals) {
  const double ratio = minimal > 0 ? melvo / minimal : 0;
  const bool met = target > 0 ? ratio <= target : target < 0 || melvo <= minimal;
  const std::string goal = target > 0 ? "<= " + bench::fixed(target, 2) + "x" : target < 0 ? "" : "<= minimal";
  const std::string verdict = target < 0 ? "" : met ? "met" : "MISSED";
  char line[256];
  std::snprintf(line, sizeof line, "%-26s %12s %12s %8s   %-9s %s", what.c_str(), bench::fixed(melvo, decimals).c_str(),
                bench::fixed(minimal, decimals).c_str(), minimal > 0 ? bench::fixed(ratio, 3).c_str() : "-",
                goal.c_str(), verdict.c_str());
  std::cout << line << "\n";
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: " << argv[0] << " [--rounds N] [--settle SECONDS] [--idle SECONDS] [--wm]\n";
    return 2;
  }
  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/false);
  if (!server) return 1;
  std::cout << "page " << bench::page_address() << "; " << options.rounds << " rounds, settle " << options.settle_s
            << " s, idle " << options.idle_s << " s" << (options.window_manager ? ", with a window manager" : "")
            << "\nload average at the start: " << bench::load_average() << std::endl;

  // Warm the file cache for both before anything counts.
  const Options warm_up{1, 0, 1, options.window_manager};
  for (Subject subject : {Subject::Melvo, Subject::Minimal}) {
    if (!measure(subject, warm_up, *server)) return 1;
  }

  std::map<Subject, std::vector<Measurement>> results;
  for (int round = 1; round <= options.rounds; ++round) {
    const bool melvo_first = round % 2 == 1;
    for (Subject subject : melvo_first ? std::vector{Subject::Melvo, Subject::Minimal}
                                       : std::vector{Subject::Minimal, Subject::Melvo}) {
      auto m = measure(subject, options, *server);
      if (!m) return 1;
      print(round, subject, *m);
      results[subject].push_back(*m);
    }
  }

  const auto& melvo = results[Subject::Melvo];
  const auto& minimal = results[Subject::Minimal];
  auto medians = [&](double Measurement::*field) {
    return std::pair{bench::median(column(melvo, field)), bench::median(column(minimal, field))};
  };
  std::cout << "\nmedians of " << options.rounds << " rounds\n";
  char head[256];
  std::snprintf(head, sizeof head, "%-26s %12s %12s %8s   %s", "", "melvo", "minimal", "ratio", "target");
  std::cout << head << "\n";
  bool all_met = true;
  auto [start_melvo, start_minimal] = medians(&Measurement::startup_ms);
  all_met &= summary_line("start-up to loaded (ms)", start_melvo, start_minimal, 1.05, 1);
  auto [cpu_melvo, cpu_minimal] = medians(&Measurement::startup_cpu_ms);
  summary_line("  CPU until loaded (ms)", cpu_melvo, cpu_minimal, -1, 0);
  auto [pss_melvo, pss_minimal] = medians(&Measurement::pss_mib);
  all_met &= summary_line("PSS of the tree (MiB)", pss_melvo, pss_minimal, 1.05, 1);
  auto [distinct_melvo, distinct_minimal] = medians(&Measurement::distinct_mib);
  all_met &= summary_line("  its distinct pages (MiB)", distinct_melvo, distinct_minimal, 1.05, 1);
  auto [idle_melvo, idle_minimal] = medians(&Measurement::idle_run_ms);
  all_met &= summary_line("idle CPU in " + std::to_string(options.idle_s) + " s (ms)", idle_melvo, idle_minimal, 0, 2);
  auto [tick_melvo, tick_minimal] = medians(&Measurement::idle_tick_ms);
  std::cout << "  (idle CPU from /proc/PID/stat, whole " << bench::fixed(bench::tick_ms(), 0)
            << " ms ticks: melvo " << bench::fixed(tick_melvo, 0) << " ms, minimal " << bench::fixed(tick_minimal, 0)
            << " ms)\n";
  auto [rss_melvo, rss_minimal] = medians(&Measurement::rss_mib);
  std::cout << "  (RSS, shared pages counted in every process: melvo " << bench::fixed(rss_melvo, 1)
            << " MiB, minimal " << bench::fixed(rss_minimal, 1) << " MiB)\n";
  std::cout << "load average at the end: " << bench::load_average() << "\n";
  std::cout << (all_met ? "all targets met" : "some targets MISSED") << std::endl;
  return 0;
}
