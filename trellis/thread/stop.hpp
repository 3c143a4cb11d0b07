#pragma once
// A stop ends the work of the thread it happens on: the message goes to
// standard error and the thread unwinds, so every lock held on the way is
// marked poisoned. trellis catches it only at the edges it owns (thread
// entries, event-loop callbacks, the main thread's top).
#include <string>
#include <string_view>

namespace trellis {

// Deliberately not a std::exception: code that catches std::exception must
// not swallow a stop.
struct Stopped {
  std::string message;
};

[[noreturn]] void stop(std::string_view message);
// For a stop caused by a failed result: writes "message: cause".
[[noreturn]] void stop(std::string_view message, std::string_view cause);

// Writes a line to standard error without allocating.
void write_error_line(std::string_view text) noexcept;

}  // namespace trellis
