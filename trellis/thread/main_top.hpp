#pragma once
// The top of the main thread: runs the program's entry and turns a stop that
// reaches it into exit code 101.
#include <functional>

namespace trellis {

inline constexpr int stopped_exit_code = 101;

[[noreturn]] void run_main(const std::function<void()>& entry);

// Ends the process with code, without running static destructors while other
// threads may still be alive.
[[noreturn]] void end_process(int code) noexcept;

}  // namespace trellis
