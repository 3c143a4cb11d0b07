// The cost of a voice call: processor time of the whole process tree while
// the page holds a call, its memory, and how the call sounds (packets
// received, samples the receiver concealed), for the program, the floor of
// its stack on the toolkit's default (OpenGL) path and on the software path,
// and Debian's Chromium as an app window when it is installed. All in one
// run, alternating, on the same page.
//
// Each subject runs in a desktop of its own with a private sound server
// whose microphone plays a steady tone. The page (served as the front end's
// index page, the same for all) takes the microphone, calls itself between
// two peer connections, plays what it receives in an audio element, and
// once packets flow and the call has settled marks the start of the window;
// it marks its end --call seconds later. Each mark carries the receiver's
// getStats() counts; the bench reads the tree's processor time as a mark
// arrives and its PSS at the end.
//
//   bench_voice_call [--rounds N] [--call SECONDS] [--settle SECONDS] [--melvo-qt PATH]
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <iostream>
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
  int rounds = 6;
  int call_s = 30;
  int settle_s = 5;
};

constexpr const char* chromium_binary = "/usr/bin/chromium";

// The subjects of this bench, beyond what the command line chose.
enum class Kind { Program, Floor, SoftwareFloor, Chromium };
struct CallSubject {
  Subject subject;
  Kind kind = Kind::Program;
};

struct Measurement {
  double cpu_ms = 0;
  double pss_mib = 0;
  double packets = 0;
  double concealed = 0;
  std::size_t processes = 0;
  std::string names;
};

std::string call_page(const Options& options) {
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>call</title></head><body>
<script>
"use strict";
(async () => {
  const mark = (value) => fetch("/report/call", { method: "POST", body: JSON.stringify(value) });
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    const caller = new RTCPeerConnection();
    const callee = new RTCPeerConnection();
    caller.onicecandidate = (e) => e.candidate && callee.addIceCandidate(e.candidate);
    callee.onicecandidate = (e) => e.candidate && caller.addIceCandidate(e.candidate);
    // As a call page shows it: the player's controls, whose clock runs,
    // and the receiver's counts, written out every second.
    const audio = document.createElement("audio");
    audio.controls = true;
    const shown = document.createElement("p");
    document.body.append(audio, shown);
    callee.ontrack = (e) => {
      audio.srcObject = e.streams[0];
      audio.play().catch((error) => mark({ error: "play: " + String(error) }));
    };
    stream.getTracks().forEach((t) => caller.addTrack(t, stream));
    await caller.setLocalDescription(await caller.createOffer());
    await callee.setRemoteDescription(caller.localDescription);
    await callee.setLocalDescription(await callee.createAnswer());
    await caller.setRemoteDescription(callee.localDescription);
    const heard = async () => {
      let counts = { packets: 0, concealed: 0 };
      (await callee.getStats()).forEach((s) => {
        if (s.type === "inbound-rtp" && s.kind === "audio") {
          counts = { packets: s.packetsReceived || 0, concealed: s.concealedSamples || 0 };
        }
      });
      return counts;
    };
    setInterval(async () => {
      const counts = await heard();
      shown.textContent = counts.packets + " packets received, " + counts.concealed + " samples concealed";
    }, 1000);
    for (let i = 0; i < 300 && (await heard()).packets === 0; ++i) await sleep(100);
    await sleep()html" +
         std::to_string(options.settle_s * 1000) + R"html();
    await mark({ mark: "begin", ...(await heard()) });
    await sleep()html" +
         std::to_string(options.call_s * 1000) + R"html();
    await mark({ mark: "end", ...(await heard()), playing: !audio.paused });
  } catch (error) {
    mark({ error: String(error && error.message ? error.message : error) });
  }
})();
</script>
</body></html>
)html";
}

std::vector<std::string> arguments(const CallSubject& s, const std::string& profile) {
  switch (s.kind) {
    case Kind::Program:
      return {};
    case Kind::Floor:
    case Kind::SoftwareFloor:
      return bench::floor_arguments(s.subject, {.media = true, .software_render = s.kind == Kind::SoftwareFloor});
    case Kind::Chromium: {
      std::vector<std::string> args{"--app=" + bench::page_address(), "--user-data-dir=" + profile,
                                    "--disable-background-networking", "--disable-component-update",
                                    "--no-first-run", "--password-store=basic", "--window-size=1100,760",
                                    // What the program and the floor grant the front end.
                                    "--use-fake-ui-for-media-stream", "--autoplay-policy=no-user-gesture-required"};
      if (geteuid() == 0) args.push_back("--no-sandbox");
      return args;
    }
  }
  return {};
}

std::expected<Measurement, std::string> measure(const CallSubject& s, const Options& options,
                                                const e2e::FixtureServer& server) {
  bench::BenchDesktop desktop(*s.subject.home);
  desktop.add_sound();
  std::size_t seen = server.reports("call").size();
  bench::RunningProgram program(s.subject, desktop, arguments(s, s.subject.home->path() + "/chromium-profile"));
  bench::RunTimeMeter meter(program.pid());
  std::optional<nlohmann::json> begin;
  std::optional<double> begin_ms;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90 + options.settle_s + options.call_s);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto report = server.wait_for_report("call", 250ms, seen);
    meter.poll();  // also keeps the last reading of threads that end on the way
    if (!report) {
      if (!program.running()) return std::unexpected("it ended\n" + program.output_tail());
      continue;
    }
    ++seen;
    auto body = nlohmann::json::parse(*report, nullptr, false);
    if (!body.is_object() || body.contains("error") || !body.contains("mark")) {
      return std::unexpected("the page's call failed: " + *report + "\n" + program.output_tail());
    }
    if (body["mark"] == "begin") {
      begin = body;
      begin_ms = meter.elapsed_ms();
      continue;
    }
    if (!begin) return std::unexpected("the call ended before it began: " + *report);
    if (body.value("playing", false) != true) return std::unexpected("the received audio is not playing");
    Measurement m;
    m.cpu_ms = meter.elapsed_ms() - *begin_ms;
    m.packets = body.value("packets", 0.0) - begin->value("packets", 0.0);
    m.concealed = body.value("concealed", 0.0) - begin->value("concealed", 0.0);
    const auto memory = bench::sample_tree(program.pid(), true);
    m.pss_mib = static_cast<double>(memory.pss_kib) / 1024.0;
    m.processes = memory.processes.size();
    m.names = bench::process_names(memory.processes);
    if (m.packets <= 0) return std::unexpected("no packets arrived during the call");
    return m;
  }
  return std::unexpected("the page did not finish its call\n" + program.output_tail());
}

void print(int round, const Subject& subject, const Measurement& m) {
  std::cout << "round " << round << " " << subject.name << ": processor time " << bench::fixed(m.cpu_ms / 1000, 2)
            << " s, PSS " << bench::fixed(m.pss_mib, 1) << " MiB, " << bench::fixed(m.packets, 0)
            << " packets received, " << bench::fixed(m.concealed, 0) << " samples concealed, " << m.processes
            << " processes (" << m.names << ")" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto chosen = bench::read_command_line(
      argc, argv, {{"--rounds", &options.rounds, 1}, {"--call", &options.call_s, 1}, {"--settle", &options.settle_s, 0}});
  if (!chosen) return 2;
  // Only the Qt stack has WebRTC here (Debian's WebKitGTK has none).
  std::vector<CallSubject> subjects;
  for (const auto& subject : *chosen) {
    if (subject.stack != "qt") continue;
    subjects.push_back({subject, subject.floor ? Kind::Floor : Kind::Program});
    if (subject.floor) {
      Subject software{subject.name + "-software", subject.stack, true, subject.binary};
      subjects.push_back({software, Kind::SoftwareFloor});
    }
  }
  if (subjects.empty() || subjects.front().kind != Kind::Program) {
    std::cerr << "no Qt program to measure: build the Qt backend or give --melvo-qt PATH\n";
    return 2;
  }
  const bool with_chromium = access(chromium_binary, X_OK) == 0;
  if (with_chromium) subjects.push_back({{"chromium", "chromium", true, chromium_binary}, Kind::Chromium});
  bench::become_subreaper();
  auto server = bench::serve_fixture_front_end(/*cross_origin_isolated=*/false);
  if (!server) return 1;
  server->set_index_page(call_page(options));
  std::cout << "page " << bench::page_address() << " calling itself; subjects";
  for (const auto& s : subjects) std::cout << " " << s.subject.name;
  std::cout << "; " << options.rounds << " rounds of a " << options.call_s << " s call after " << options.settle_s
            << " s of settling\n"
            << (with_chromium ? std::string("Chromium: ") + chromium_binary + " as an app window"
                              : std::string("no ") + chromium_binary + " (Debian package chromium): not compared")
            << "\nload average at the start: " << bench::load_average() << std::endl;

  for (const auto& s : subjects) {
    if (auto m = measure(s, options, *server); !m) {
      std::cout << "warm-up " << s.subject.name << " failed: " << m.error() << std::endl;
    }
  }
  // results[subject][round - 1]; nothing where that round failed.
  std::vector<std::vector<std::optional<Measurement>>> results(subjects.size());
  for (int round = 1; round <= options.rounds; ++round) {
    for (std::size_t s : bench::round_order(subjects.size(), round)) {
      auto m = measure(subjects[s], options, *server);
      if (m) {
        print(round, subjects[s].subject, *m);
      } else {
        std::cout << "round " << round << " " << subjects[s].subject.name << " failed, not counted: " << m.error()
                  << std::endl;
      }
      results[s].push_back(m ? std::optional<Measurement>(*m) : std::nullopt);
    }
  }

  auto column = [&](std::size_t s, double Measurement::*field) {
    bench::PerRound values;
    for (const auto& m : results[s]) values.push_back(m ? std::optional<double>((*m).*field) : std::nullopt);
    return values;
  };
  const bench::Goal no_more{bench::Goal::Kind::NoMore, 0};
  const bench::Goal median_no_more{bench::Goal::Kind::MedianNoMore, 0};
  bool all_met = true;
  auto table = [&](std::size_t a, std::size_t b, bool with_goals) {
    const auto goal = [&](bench::Goal g) { return with_goals ? g : bench::Goal{}; };
    std::cout << "\n" << subjects[a].subject.name << " against " << subjects[b].subject.name
              << ": medians of the rounds, median of the rounds' ratios\n";
    bench::print_comparison_head(subjects[a].subject.name, subjects[b].subject.name);
    auto line = [&](const std::string& what, double Measurement::*field, bench::Goal g, int decimals) {
      all_met &= bench::print_comparison(what, column(a, field), column(b, field), goal(g), decimals);
    };
    line("processor time in " + std::to_string(options.call_s) + " s of call (ms)", &Measurement::cpu_ms, no_more, 0);
    line("PSS of the tree (MiB)", &Measurement::pss_mib, {}, 1);
    line("packets received", &Measurement::packets, {}, 0);
    line("samples concealed", &Measurement::concealed, median_no_more, 0);
  };
  for (std::size_t s = 1; s < subjects.size(); ++s) table(0, s, subjects[s].kind != Kind::Chromium);
  std::cout << "\nload average at the end: " << bench::load_average() << "\n";
  std::cout << (all_met ? "all goals met" : "some goals MISSED") << std::endl;
  return 0;
}
