/*
 * Presses and releases keys by keysym name through XTest on a connection of its own, and records
 * which keycodes are down so the destructor can let each go before closing the connection. The
 * constructor throws when the display cannot be opened or has no XTest.
 */
#include "tests/e2e/harness/x_keyboard.hpp"

#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace e2e {

XKeyboard::XKeyboard(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    throw std::runtime_error("the X server has no XTest");
  }
}

XKeyboard::~XKeyboard() {
  // Iterates over a copy because send erases from down_ during the loop.
  for (unsigned code : std::set<unsigned>(down_)) send(code, false);
  XCloseDisplay(display_);
}

unsigned XKeyboard::keycode(const std::string& keysym) const {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  // An unknown name and a keysym with no key in the current keymap both throw instead of sending
  // keycode 0.
  const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code == 0) throw std::runtime_error("no key for " + keysym);
  return code;
}

void XKeyboard::send(unsigned code, bool down) {
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  // XSync waits for the server's reply, so press and release return only after the server has
  // processed the event.
  XSync(display_, False);
  if (down) {
    down_.insert(code);
  } else {
    down_.erase(code);
  }
}

void XKeyboard::press(const std::string& keysym) { send(keycode(keysym), true); }

void XKeyboard::release(const std::string& keysym) { send(keycode(keysym), false); }

}  // namespace e2e
