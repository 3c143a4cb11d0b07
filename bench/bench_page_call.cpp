// The round trip of one page call: the page awaits calls one after the
// other, the program's own page channel against the minimal program's script
// message handler with reply, in one run on the same page.
//
// The fixture page is served cross-origin isolated so that performance.now()
// has microsecond resolution. After its load and a short pause the page makes
// a few warm-up calls, then times each of the following calls and reports
// the times.
//
//   bench_page_call [--rounds N] [--calls N]
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/fixture_front_end.hpp"
#include "bench/bench_program.hpp"
#include "bench/sample_stats.hpp"
#include "tests/e2e/harness/fixture_server.hpp"
#include "tests/e2e/harness/melvo_app.hpp"
#include "tests/e2e/harness/xvfb.hpp"

namespace {

using namespace std::chrono_literals;
using bench::Subject;

constexpr const char* command = "plugin:app|version";
constexpr const char* handler_name = "bench";

struct Options {
  int rounds = 10;
  int calls = 2000;
};

struct Round {
  std::vector<double> times_us;
  double total_ms = 0;
  std::string answer;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--rounds" && has_value) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--calls" && has_value) {
      options.calls = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  return options.rounds > 0 && options.calls > 0;
}

// The same script for both programs: it takes the program's page channel when
// the page has one, else the minimal program's message handler.
std::string page_script(int calls) {
  return R"js(
"use strict";
(() => {
  const send = (value) => fetch("/report/calls", { method: "POST", body: JSON.stringify(value) });
  const run = async () => {
    try {
      const channel = window.__TRELLIS__ && window.__TRELLIS__.core;
      const call = channel ? () => channel.invoke(")js" +
         std::string(command) + R"js(")
                           : () => window.webkit.messageHandlers.)js" +
         handler_name + R"js(.postMessage(")js" + command + R"js(");
      const answer = await call();
      for (let i = 0; i < 200; ++i) await call();
      const calls = )js" +
         std::to_string(calls) + R"js(;
      const times = new Array(calls);
      const begin = performance.now();
      for (let i = 0; i < calls; ++i) {
        const start = performance.now();
        await call();
        times[i] = (performance.now() - start) * 1000;
      }
      const total = performance.now() - begin;
      send({ via: channel ? "page channel" : "message handler", isolated: self.crossOriginIsolated === true,
             answer: JSON.stringify(answer), total, times });
    } catch (error) {
      send({ error: String(error && error.message ? error.message : error) });
    }
  };
  const later = () => setTimeout(run, 500);
  if (document.readyState === "complete") later(); else addEventListener("load", later);
})();
)js";
}

std::optional<Round> measure(Subject subject, const e2e::FixtureServer& server) {
  e2e::Xvfb x;
  e2e::TempDir home;
  const std::size_t earlier = server.reports("calls").size();
  bench::RunningProgram program(subject, x.display(), home, {"--reply-handler", handler_name});
  const auto report = server.wait_for_report("calls", 120s, earlier);
  const std::string name = bench::subject_name(subject);
  if (!report) {
    std::cerr << name << ": the page reported no calls\n" << program.output();
    return std::nullopt;
  }
  const auto body = nlohmann::json::parse(*report, nullptr, false);
  if (!body.is_object() || body.contains("error") || !body.contains("times")) {
    std::cerr << name << ": the page's calls failed: " << *report << "\n" << program.output();
    return std::nullopt;
  }
  if (!body.value("isolated", false)) {
    std::cerr << name << ": the page is not cross-origin isolated; times are rounded to 1 ms\n";
  }
  Round round;
  round.times_us = body["times"].get<std::vector<double>>();
  round.total_ms = body.value("total", 0.0);
  round.answer = body.value("via", std::string()) + " answered " + body.value("answer", std::string());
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: " << argv[0] << " [--rounds N] [--calls N]\n";
    return 2;
  }
  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/true);
  if (!server) return 1;
  server->set_test_script(page_script(options.calls));
  std::cout << "page " << bench::page_address() << " (cross-origin isolated); " << options.rounds << " rounds of "
            << options.calls << " sequential calls: melvo invokes \"" << command
            << "\", minimal posts to its message handler" << std::endl;

  std::map<Subject, std::vector<double>> p50s;
  std::map<Subject, std::vector<double>> all_times;
  for (int round = 1; round <= options.rounds; ++round) {
    const bool melvo_first = round % 2 == 1;
    for (Subject subject : melvo_first ? std::vector{Subject::Melvo, Subject::Minimal}
                                       : std::vector{Subject::Minimal, Subject::Melvo}) {
      auto r = measure(subject, *server);
      if (!r) return 1;
      const double step = clock_step(r->times_us);
      const double p50 = bench::lattice_median(r->times_us, step);
      std::cout << "round " << round << " " << bench::subject_name(subject) << ": p50 " << bench::fixed(p50, 1)
                << " us (clock step " << bench::fixed(step, 0) << " us, unrounded p50 "
                << bench::fixed(bench::percentile(r->times_us, 0.5), 0) << " us), p90 " << bench::fixed(bench::percentile(r->times_us, 0.9), 1) << " us, p99 "
                << bench::fixed(bench::percentile(r->times_us, 0.99), 1) << " us, "
                << options.calls << " calls in " << bench::fixed(r->total_ms, 1) << " ms (" << r->answer << ")"
                << std::endl;
      p50s[subject].push_back(p50);
      auto& pool = all_times[subject];
      pool.insert(pool.end(), r->times_us.begin(), r->times_us.end());
    }
  }

  // Each round's p50 interpolated within the page clock's step.
  const double melvo_p50 = bench::median(p50s[Subject::Melvo]);
  const double minimal_p50 = bench::median(p50s[Subject::Minimal]);
  const double ratio = melvo_p50 / minimal_p50;
  std::cout << "\nmedian of the rounds' p50: melvo " << bench::fixed(melvo_p50, 1) << " us, minimal "
            << bench::fixed(minimal_p50, 1) << " us, ratio " << bench::fixed(ratio, 3) << " (target <= 1.10x): "
            << (ratio <= 1.1 ? "met" : "MISSED") << "\n";
  std::cout << "all calls pooled: melvo p50 " << bench::fixed(bench::percentile(all_times[Subject::Melvo], 0.5), 1)
            << " us, p99 " << bench::fixed(bench::percentile(all_times[Subject::Melvo], 0.99), 1)
            << " us; minimal p50 " << bench::fixed(bench::percentile(all_times[Subject::Minimal], 0.5), 1)
            << " us, p99 " << bench::fixed(bench::percentile(all_times[Subject::Minimal], 0.99), 1) << " us"
            << std::endl;
  return 0;
}
