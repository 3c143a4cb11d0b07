/*
 * Keeps schedstat run-time readings for each thread, keyed by process and thread id. The
 * constructor's poll sets the baselines, and later polls update each thread's last reading and
 * mark which threads were seen. elapsed_ms sums last minus first.
 */
#include "bench/run_time_meter.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process_tree.hpp"

namespace bench {

RunTimeMeter::RunTimeMeter(pid_t root) : root_(root) {
  poll();
  // This is set only after the first poll, so baselines are taken only for threads alive at
  // construction.
  started_ = true;
}

void RunTimeMeter::poll() {
  for (auto& [key, reading] : threads_) reading.alive = false;
  for (const auto& process : process_tree(root_)) {
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(process.pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      const std::string tid_text = task.path().filename().string();
      pid_t tid = 0;
      std::from_chars(tid_text.data(), tid_text.data() + tid_text.size(), tid);
      std::ifstream schedstat(task.path().string() + "/schedstat");
      std::uint64_t ns = 0;
      if (!(schedstat >> ns)) continue;
      auto [it, fresh] = threads_.try_emplace({process.pid, tid});
      // A thread first seen after the start ran all of its time inside the window.
      if (fresh && !started_) it->second.first = ns;
      it->second.last = ns;
      it->second.alive = true;
    }
  }
}

double RunTimeMeter::elapsed_ms() const {
  std::uint64_t total = 0;
  // The schedstat value is in nanoseconds, hence the division by 1e6. Ended threads keep their
  // last reading and still count.
  for (const auto& [key, reading] : threads_) total += reading.last - reading.first;
  return static_cast<double>(total) / 1e6;
}

std::size_t RunTimeMeter::threads_ended() const {
  std::size_t ended = 0;
  for (const auto& [key, reading] : threads_) ended += reading.alive ? 0 : 1;
  return ended;
}

}  // namespace bench
