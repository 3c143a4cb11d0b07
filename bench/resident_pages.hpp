#pragma once
// The memory a group of processes holds, counted by physical page: every
// resident page that at least one of them maps counts once. Unlike PSS this
// does not shrink when unrelated processes on the machine map the same
// library pages; on an otherwise quiet machine the two agree closely.
#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace bench {

// KiB of distinct resident pages of those processes; needs root to see
// physical page numbers, nothing otherwise.
std::uint64_t distinct_resident_kib(const std::vector<pid_t>& pids);

}  // namespace bench
