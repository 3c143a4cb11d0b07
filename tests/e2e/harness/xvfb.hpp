#pragma once
// A private X server for one test, optionally with a window manager.
#include <sys/types.h>

#include <string>

namespace e2e {

class Xvfb {
 public:
  explicit Xvfb(bool with_window_manager = false, int width = 1280, int height = 800);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string display_;
};

}  // namespace e2e
