/*
 * Counts distinct physical pages across processes. For each process, smaps gives the mappings that
 * have resident pages, and pagemap gives an 8-byte entry per virtual page of those mappings. The
 * frame numbers of present pages from all the processes are sorted, deduplicated and converted to
 * KiB.
 */
#include "bench/resident_pages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace {

// In a pagemap entry, bit 63 marks the page present and bits 0 to 54 hold the frame number.
// Without privilege the frame number reads as zero, and the pfn != 0 test drops it.
constexpr std::uint64_t present_bit = 1ULL << 63;
constexpr std::uint64_t pfn_mask = (1ULL << 55) - 1;

struct Range {
  std::uint64_t start = 0, end = 0;
};

// The address ranges of the process that have resident pages, from smaps.
std::vector<Range> resident_ranges(pid_t pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<Range> ranges;
  Range current;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long start = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    // A mapping header begins "start-end" and has its first space before any colon; attribute
    // lines such as "Rss:" have the colon first.
    if (line.find(':') > line.find(' ') && (head >> std::hex >> start >> dash >> end) && dash == '-') {
      current = {start, end};
    } else if (line.starts_with("Rss:")) {
      unsigned long long kib = 0;
      std::sscanf(line.c_str(), "Rss: %llu", &kib);
      if (kib > 0) ranges.push_back(current);
    }
  }
  return ranges;
}

void add_frames(pid_t pid, std::vector<std::uint64_t>& frames) {
  const int pagemap = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return;
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  std::vector<std::uint64_t> entries;
  for (const auto& range : resident_ranges(pid)) {
    const std::uint64_t pages = (range.end - range.start) / page;
    entries.resize(pages);
    // Each virtual page has one 8-byte entry, so the offset is the page index times 8: start
    // 0x400000 with 4096-byte pages is page 1024, at offset 8192.
    const auto offset = static_cast<off_t>(range.start / page * sizeof(std::uint64_t));
    const ssize_t got = pread(pagemap, entries.data(), pages * sizeof(std::uint64_t), offset);
    if (got <= 0) continue;
    const auto read_entries = static_cast<std::size_t>(got) / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < read_entries; ++i) {
      const std::uint64_t pfn = entries[i] & pfn_mask;
      if ((entries[i] & present_bit) != 0 && pfn != 0) frames.push_back(pfn);
    }
  }
  close(pagemap);
}

}  // namespace

std::uint64_t distinct_resident_kib(const std::vector<pid_t>& pids) {
  std::vector<std::uint64_t> frames;
  for (pid_t pid : pids) add_frames(pid, frames);
  std::sort(frames.begin(), frames.end());
  const auto distinct = static_cast<std::uint64_t>(std::unique(frames.begin(), frames.end()) - frames.begin());
  return distinct * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

}  // namespace bench
