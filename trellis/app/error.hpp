#pragma once
// An error of the platform, carried as a value; its text is what callers show.
#include <string>

namespace trellis {

struct Error {
  std::string message;
};

// The texts of the platform's errors that callers and pages rely on.
inline constexpr const char* send_failed_text = "runtime error: failed to send message to the webview";
inline constexpr const char* receive_failed_text = "failed to receive message";

}  // namespace trellis
