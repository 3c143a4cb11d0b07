#pragma once
// Processor time that a process tree spends over a window, to the
// nanosecond: the sum over its threads of their schedstat run time. Threads
// come and go (the engine's worker pools end idle threads), so the meter is
// polled during the window and keeps each thread's last reading; the time a
// thread runs between its last poll and its end is lost.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <utility>

namespace bench {

class RunTimeMeter {
 public:
  explicit RunTimeMeter(pid_t root);
  void poll();
  // Run time since the meter was made, in ms.
  [[nodiscard]] double elapsed_ms() const;
  // Threads seen, and of them those that ended before the last poll.
  [[nodiscard]] std::size_t threads_seen() const { return threads_.size(); }
  [[nodiscard]] std::size_t threads_ended() const;

 private:
  struct Reading {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool alive = true;
  };
  pid_t root_;
  bool started_ = false;
  std::map<std::pair<pid_t, pid_t>, Reading> threads_;  // (process, thread)
};

}  // namespace bench
