/*
 * Reads /proc to find a process and all its descendants and to sample their CPU ticks and memory.
 * process_tree parses the stat file of every numeric /proc entry once, then follows parent links
 * breadth first from the root. sample_tree sums ticks and, when asked, Pss and Rss from
 * smaps_rollup plus the distinct resident total. The other helpers format report text.
 */
#include "bench/process_tree.hpp"

#include "bench/resident_pages.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bench {

namespace {

// A file that cannot be read, as for a process that has ended, yields an empty string, which the
// parsers below reject or read as zero.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename T>
bool parse_number(std::string_view text, T& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc{};
}

bool read_stat(pid_t pid, ProcessInfo& info) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  // The name is in parentheses and may hold spaces or parentheses itself.
  const auto open = stat.find('(');
  // rfind takes the last ')', so a name such as "a) b" is kept whole.
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  info.pid = pid;
  info.name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  // fields[0] is field 3 (state) of proc(5).
  if (fields.size() < 13) return false;
  std::uint64_t utime = 0, stime = 0;
  long ppid = 0;
  // Each index is the proc(5) field number minus 3: fields[1] is field 4 (ppid), and fields[11]
  // and fields[12] are fields 14 and 15 (utime, stime).
  if (!parse_number(fields[1], ppid) || !parse_number(fields[11], utime) || !parse_number(fields[12], stime)) {
    return false;
  }
  info.ppid = static_cast<pid_t>(ppid);
  info.cpu_ticks = utime + stime;
  return true;
}

std::uint64_t smaps_field_kib(const std::string& rollup, const std::string& field) {
  const auto at = rollup.find("\n" + field + ":");
  if (at == std::string::npos) return 0;
  // The offset skips the newline, the name and the colon, and >> skips the spaces, so "\nRss:
  // 1234 kB" gives 1234; the colon keeps "Pss" from matching "Pss_Anon".
  std::istringstream line(rollup.substr(at + field.size() + 2));
  std::uint64_t kib = 0;
  line >> kib;
  return kib;
}

}  // namespace

std::vector<ProcessInfo> process_tree(pid_t root) {
  std::map<pid_t, ProcessInfo> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    pid_t pid = 0;
    const std::string name = entry.path().filename().string();
    if (!parse_number(name, pid)) continue;
    ProcessInfo info;
    if (read_stat(pid, info)) all.emplace(pid, std::move(info));
  }
  std::vector<ProcessInfo> tree;
  auto found = all.find(root);
  if (found == all.end()) return tree;
  tree.push_back(found->second);
  // Breadth first: a parent is always listed before its children.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const auto& [pid, info] : all) {
      if (info.ppid == tree[i].pid) tree.push_back(info);
    }
  }
  return tree;
}

TreeSample sample_tree(pid_t root, bool with_memory) {
  TreeSample sample;
  sample.processes = process_tree(root);
  std::vector<pid_t> pids;
  for (const auto& process : sample.processes) {
    pids.push_back(process.pid);
    sample.cpu_ticks += process.cpu_ticks;
    if (with_memory) {
      // The leading newline lets a field on the file's first line match the "\n"-prefixed search
      // as well.
      const std::string rollup = "\n" + slurp("/proc/" + std::to_string(process.pid) + "/smaps_rollup");
      sample.pss_kib += smaps_field_kib(rollup, "Pss");
      sample.rss_kib += smaps_field_kib(rollup, "Rss");
    }
  }
  if (with_memory) sample.distinct_kib = distinct_resident_kib(pids);
  return sample;
}

// At 100 ticks per second, one tick is 10 ms.
double tick_ms() { return 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)); }

std::string load_average() {
  std::istringstream loadavg(slurp("/proc/loadavg"));
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen + " on " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors";
}

std::string process_names(const std::vector<ProcessInfo>& processes) {
  std::string names;
  for (const auto& process : processes) {
    if (!names.empty()) names += "+";
    names += process.name;
  }
  return names;
}

}  // namespace bench
