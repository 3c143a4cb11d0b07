#pragma once
// Real key events through XTest, sent on a connection of the test's own, as
// if typed on the keyboard.
#include <X11/Xlib.h>

#include <set>
#include <string>

namespace e2e {

class XKeyboard {
 public:
  explicit XKeyboard(const std::string& display);
  // Lets go of every key still held.
  ~XKeyboard();
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  // keysym names: "Control_L", "Shift_L", "a", "F9". Each returns once the
  // server has the event.
  void press(const std::string& keysym);
  void release(const std::string& keysym);

  [[nodiscard]] Display* get() const { return display_; }

 private:
  unsigned keycode(const std::string& keysym) const;
  void send(unsigned keycode, bool down);

  Display* display_;
  std::set<unsigned> down_;
};

}  // namespace e2e
