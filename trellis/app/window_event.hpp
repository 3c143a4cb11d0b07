#pragma once

namespace trellis {

struct WindowEvent {
  enum class Kind { CloseRequested, Focused, Unfocused, Destroyed };
  Kind kind = Kind::CloseRequested;

  // Only a close request can be prevented; the window then stays alive.
  void prevent_close() noexcept { close_prevented_ = true; }
  [[nodiscard]] bool close_prevented() const noexcept { return close_prevented_; }

 private:
  bool close_prevented_ = false;
};

}  // namespace trellis
