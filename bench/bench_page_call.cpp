// The round trip of one page call: the page awaits calls one after the
// other, through the program's page channel, and through the cheapest echo
// of the floor of the program's stack (each echo mechanism the floor offers
// is measured; the cheapest is the floor). All in one run, on the same page,
// in a desktop with a session bus and a tray host.
//
// The fixture page is served cross-origin isolated so that performance.now()
// has fine resolution. After its load and a short pause the page makes a
// few warm-up calls, then times each of the following calls and reports the
// times. Around each series it tells the bench, which reads the processor
// time of the subject's whole process tree then: the work a call costs,
// without the round trip's waits for processors to wake. The program answers
// two commands: "plugin:app|version" (the channel's own cost: its handler
// only reads a constant, as the floor's echo answers one; the goal is on it)
// and "mikrofon_etiketi" (the tray's microphone item, whose changes the tray
// host on the bus hears of over D-Bus; shown beside it).
//
// A round trip's time swings with the machine's state (how soon a sleeping
// processor wakes), by a factor of two or more from one run to the next on a
// virtual machine; many short rounds, alternated, let the paired ratios
// settle.
//
//   bench_page_call [--rounds N] [--calls N] [--melvo-gtk PATH] [--melvo-qt PATH]
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <iostream>
#include <map>
#include <optional>
#include <string>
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
  int rounds = 30;
  int calls = 1000;
};

// Calls a series makes before those it times, after its first.
constexpr int warm_up_calls = 200;

// The call whose round trip the goal is on; the others are shown beside it.
constexpr const char* goal_series = "plugin:app|version";

// One subject with one of its echo mechanisms (a program has just one way).
struct Run {
  std::size_t subject = 0;
  std::string echo;
  std::string name;
};

struct Series {
  std::vector<double> times_us;
  double total_ms = 0;
  std::string answer;
  // Processor time of the process tree per call, warm-up calls included.
  std::optional<double> cpu_us_per_call;
};

// What one round of one run gives: series name -> the call times.
using Round = std::map<std::string, Series>;

// The same script for all: the program's page channel when the page has one,
// else the floor's echo.
std::string page_script(int calls) {
  return R"js(
"use strict";
(() => {
  const send = (value) => fetch("/report/calls", { method: "POST", body: JSON.stringify(value) });
  // The bench reads the processor time while the page rests after a mark.
  const rest = () => new Promise((resolve) => setTimeout(resolve, 200));
  const mark = (text) => fetch("/report/series", { method: "POST", body: text }).then(rest);
  const time = async (name, call) => {
    await mark("begin " + name);
    const answer = await call(0);
    for (let i = 0; i < )js" +
         std::to_string(warm_up_calls) + R"js(; ++i) await call(i);
    const calls = )js" +
         std::to_string(calls) + R"js(;
    const times = new Array(calls);
    const begin = performance.now();
    for (let i = 0; i < calls; ++i) {
      const start = performance.now();
      await call(i);
      times[i] = (performance.now() - start) * 1000;
    }
    const total = performance.now() - begin;
    await mark("end " + name);
    return { answer: JSON.stringify(answer), total, times };
  };
  const run = async () => {
    try {
      const channel = window.__TRELLIS__ && window.__TRELLIS__.core;
      const series = channel
        ? [["plugin:app|version", () => channel.invoke("plugin:app|version")],
           ["mikrofon_etiketi", (i) => channel.invoke("mikrofon_etiketi", { muted: i % 2 === 0 })]]
        : [["echo", () => window.__BENCH_POST__("plugin:app|version")]];
      const results = {};
      for (const [name, call] of series) results[name] = await time(name, call);
      send({ isolated: self.crossOriginIsolated === true, series: results });
    } catch (error) {
      send({ error: String(error && error.message ? error.message : error) });
    }
  };
  const later = () => setTimeout(run, 500);
  if (document.readyState === "complete") later(); else addEventListener("load", later);
})();
)js";
}

std::expected<Round, std::string> measure(const Subject& subject, const std::string& echo,
                                          const e2e::FixtureServer& server) {
  bench::BenchDesktop desktop(*subject.home);
  const std::size_t earlier = server.reports("calls").size();
  const auto args = subject.floor ? bench::floor_arguments(subject, {.echo = echo}) : std::vector<std::string>{};
  bench::RunningProgram program(subject, desktop, args);
  bench::RunTimeMeter meter(program.pid());
  // Processor time at the marks: series name -> (at its begin, at its end).
  std::map<std::string, std::pair<std::optional<double>, std::optional<double>>> marks;
  std::size_t marks_seen = server.reports("series").size();
  const auto deadline = std::chrono::steady_clock::now() + 180s;
  std::optional<std::string> report;
  // Asks for the one report awaited, not for all of them, while the page runs.
  while (!(report = server.wait_for_report("calls", 0ms, earlier)) && std::chrono::steady_clock::now() < deadline) {
    const auto mark = server.wait_for_report("series", 250ms, marks_seen);
    meter.poll();  // also keeps the last reading of threads that end on the way
    if (!mark) continue;
    ++marks_seen;
    if (mark->starts_with("begin ")) marks[mark->substr(6)].first = meter.elapsed_ms();
    if (mark->starts_with("end ")) marks[mark->substr(4)].second = meter.elapsed_ms();
  }
  if (!report) return std::unexpected("the page reported no calls\n" + program.output_tail());
  auto body = nlohmann::json::parse(*report, nullptr, false);
  if (!body.is_object() || body.contains("error") || !body.contains("series")) {
    return std::unexpected("the page's calls failed: " + *report + "\n" + program.output_tail());
  }
  if (body["isolated"] != true) {
    std::cout << subject.name << ": the page is not cross-origin isolated; its clock is coarse" << std::endl;
  }
  Round round;
  for (auto& [name, values] : body["series"].items()) {
    if (!values.is_object() || !values["times"].is_array() || !values["total"].is_number() ||
        !values["answer"].is_string()) {
      return std::unexpected("the page's report of " + name + " is not complete: " + *report);
    }
    Series& series = round[name];
    series.times_us = values["times"].get<std::vector<double>>();
    series.total_ms = values["total"].get<double>();
    series.answer = values["answer"].get<std::string>();
    if (const auto& [begun, ended] = marks[name]; begun && ended) {
      const double calls = static_cast<double>(series.times_us.size() + 1 + warm_up_calls);
      series.cpu_us_per_call = (*ended - *begun) * 1000 / calls;
    }
  }
  return round;
}

// The page clock's step: the least gap between two different times.
double clock_step(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double step = 0;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];
    if (gap > 0.5 && (step == 0 || gap < step)) step = gap;
  }
  return step;
}

// The p50 interpolated within the page clock's step.
double p50_of(const Series& series) { return bench::lattice_median(series.times_us, clock_step(series.times_us)); }

void print(int round, const Run& run, const Round& result) {
  for (const auto& [name, s] : result) {
    std::cout << "round " << round << " " << run.name << " " << name << ": p50 " << bench::fixed(p50_of(s), 1)
              << " us (clock step " << bench::fixed(clock_step(s.times_us), 0) << " us), p90 "
              << bench::fixed(bench::percentile(s.times_us, 0.9), 1) << " us, p99 "
              << bench::fixed(bench::percentile(s.times_us, 0.99), 1) << " us, " << s.times_us.size() << " calls in "
              << bench::fixed(s.total_ms, 1) << " ms (answer " << s.answer << ")";
    if (s.cpu_us_per_call) std::cout << ", processor time " << bench::fixed(*s.cpu_us_per_call, 1) << " us a call";
    std::cout << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto chosen = bench::read_command_line(argc, argv, {{"--rounds", &options.rounds, 1}, {"--calls", &options.calls, 1}});
  if (!chosen) return 2;
  const auto& subjects = *chosen;
  std::vector<Run> runs;
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    if (!subjects[s].floor) {
      runs.push_back({s, "", subjects[s].name});
      continue;
    }
    for (const auto& echo : bench::echo_mechanisms(subjects[s])) {
      runs.push_back({s, echo, subjects[s].name + (echo.empty() ? "" : " (" + echo + ")")});
    }
  }
  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/true);
  if (!server) return 1;
  server->set_test_script(page_script(options.calls));
  std::cout << "page " << bench::page_address() << " (cross-origin isolated); " << options.rounds << " rounds of "
            << options.calls << " sequential calls per series; runs";
  for (const auto& run : runs) std::cout << " [" << run.name << "]";
  std::cout << "\nload average at the start: " << bench::load_average() << std::endl;

  for (const auto& run : runs) {
    if (auto r = measure(subjects[run.subject], run.echo, *server); !r) {
      std::cout << "warm-up " << run.name << " failed: " << r.error() << std::endl;
    }
  }

  // p50s[run][series][round - 1], and the processor time per call alike
  std::vector<std::map<std::string, bench::PerRound>> p50s(runs.size());
  std::vector<std::map<std::string, bench::PerRound>> cpus(runs.size());
  std::vector<std::map<std::string, std::vector<double>>> pooled(runs.size());
  for (int round = 1; round <= options.rounds; ++round) {
    for (std::size_t r : bench::round_order(runs.size(), round)) {
      auto result = measure(subjects[runs[r].subject], runs[r].echo, *server);
      if (!result) {
        std::cout << "round " << round << " " << runs[r].name << " failed, not counted: " << result.error()
                  << std::endl;
        for (auto& [name, per_round] : p50s[r]) per_round.resize(static_cast<std::size_t>(round));
        for (auto& [name, per_round] : cpus[r]) per_round.resize(static_cast<std::size_t>(round));
        continue;
      }
      print(round, runs[r], *result);
      for (const auto& [name, series] : *result) {
        auto& per_round = p50s[r][name];
        per_round.resize(static_cast<std::size_t>(round - 1));
        per_round.push_back(p50_of(series));
        auto& cpu = cpus[r][name];
        cpu.resize(static_cast<std::size_t>(round - 1));
        cpu.push_back(series.cpu_us_per_call);
        auto& pool = pooled[r][name];
        pool.insert(pool.end(), series.times_us.begin(), series.times_us.end());
      }
    }
  }

  std::cout << "\nall calls pooled:\n";
  for (std::size_t r = 0; r < runs.size(); ++r) {
    for (const auto& [name, pool] : pooled[r]) {
      std::cout << "  " << runs[r].name << " " << name << ": p50 " << bench::fixed(bench::percentile(pool, 0.5), 1)
                << " us, p99 " << bench::fixed(bench::percentile(pool, 0.99), 1) << " us" << std::endl;
    }
  }

  // A floor's cheapest mechanism: the least median of its rounds' p50
  // among those that answer as a page channel must.
  auto floor_run = [&](std::size_t floor) {
    std::optional<std::size_t> best;
    double best_p50 = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].subject != floor || !p50s[r].contains("echo")) continue;
      if (!bench::answers_asynchronously(runs[r].echo)) continue;
      std::vector<double> values;
      for (const auto& v : p50s[r]["echo"]) if (v) values.push_back(*v);
      if (values.empty()) continue;
      const double p50 = bench::median(values);
      if (!best || p50 < best_p50) best = r, best_p50 = p50;
    }
    return best;
  };
  auto run_of = [&](std::size_t subject) {
    for (std::size_t r = 0; r < runs.size(); ++r) if (runs[r].subject == subject) return r;
    return runs.size();
  };
  auto padded = [&](bench::PerRound values) {
    values.resize(static_cast<std::size_t>(options.rounds));
    return values;
  };
  auto table = [&](std::size_t a, std::size_t b, const std::string& note, bool against_echo, bench::Goal goal) {
    std::cout << "\n" << runs[a].name << " against " << runs[b].name << note
              << ": median of the rounds' p50 and processor time a call (us), median of the rounds' ratios\n";
    bench::print_comparison_head(runs[a].name, runs[b].name);
    bool met = true;
    for (const auto& [name, per_round] : p50s[a]) {
      const auto& against = against_echo ? p50s[b]["echo"] : p50s[b][name];
      met &= bench::print_comparison(name + " p50", padded(per_round), padded(against),
                                     name == goal_series ? goal : bench::Goal{}, 1);
    }
    for (const auto& [name, per_round] : cpus[a]) {
      const auto& against = against_echo ? cpus[b]["echo"] : cpus[b][name];
      bench::print_comparison(name + " processor time", padded(per_round), padded(against), {}, 1);
    }
    return met;
  };
  bool all_met = true;
  for (const auto& pair : bench::pairings(subjects)) {
    const std::size_t a = run_of(pair.subject);
    if (a == runs.size()) continue;
    if (!pair.with_goals) {
      if (const std::size_t b = run_of(pair.against); b != runs.size()) table(a, b, "", false, {});
      continue;
    }
    const auto cheapest = floor_run(pair.against);
    if (!cheapest) continue;
    all_met &= table(a, *cheapest, " (the floor's cheapest echo)", true, {bench::Goal::Kind::AtMostRatio, 1.1});
    // The floor's other echoes, for comparison.
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].subject == pair.against && r != *cheapest) table(a, r, "", true, {});
    }
  }
  std::cout << "\nload average at the end: " << bench::load_average() << "\n";
  std::cout << (all_met ? "all goals met" : "some goals MISSED") << std::endl;
  return 0;
}
