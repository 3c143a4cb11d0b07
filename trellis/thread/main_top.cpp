#include "trellis/thread/main_top.hpp"

#include <unistd.h>

#include <cstdio>

#include "trellis/thread/thread.hpp"

namespace trellis {

void end_process(int code) noexcept {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

void run_main(const std::function<void()>& entry) {
  // A stop has already written its message; only the code is left to give.
  auto stopped = detail::run_guarded(entry);
  end_process(stopped ? stopped_exit_code : 0);
}

}  // namespace trellis
