#pragma once
// A program's process tree as /proc shows it now: the program and every
// process descended from it (the web engine's helpers included).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ProcessInfo {
  pid_t pid = 0;
  pid_t ppid = 0;
  std::string name;
  std::uint64_t cpu_ticks = 0;  // utime + stime of all its threads, dead ones too
};

// root first, then its descendants; empty when root is gone.
std::vector<ProcessInfo> process_tree(pid_t root);

struct TreeSample {
  std::vector<ProcessInfo> processes;
  std::uint64_t pss_kib = 0;  // from smaps_rollup
  std::uint64_t rss_kib = 0;
  std::uint64_t distinct_kib = 0;  // each physical page once, see resident_pages.hpp
  std::uint64_t cpu_ticks = 0;
};

TreeSample sample_tree(pid_t root, bool with_memory);

// Milliseconds in one clock tick of /proc/PID/stat.
double tick_ms();

// The machine's load averages, for the report: a busy machine slows start-up.
std::string load_average();

// "UI+WebKitWebProcess+..." for a report line.
std::string process_names(const std::vector<ProcessInfo>& processes);

}  // namespace bench
