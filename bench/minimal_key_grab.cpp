// The floor of a global shortcut on X11: the least a program does to see a
// key combination pressed anywhere and let go. It grabs the combination on
// the root window (with and without Caps Lock and Num Lock), takes the press
// from the grab, and watches for the release by asking for the keyboard's
// state every 50 ms, as an X11 program must when the window that has the
// focus takes the release. Prints "ready", then a line per event with the
// wall-clock time in ms.
//
//   minimal_key_grab KEYSYM   (Control and Shift held with it)
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

bool grab_failed = false;

int on_error(Display*, XErrorEvent*) {
  grab_failed = true;
  return 0;
}

double wall_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool is_down(Display* display, unsigned keycode) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  return (static_cast<unsigned char>(keys[keycode / 8]) & (1u << (keycode % 8))) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s KEYSYM\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  const KeySym keysym = XStringToKeysym(argv[1]);
  if (display == nullptr || keysym == NoSymbol) {
    std::fprintf(stderr, "no display, or no key named %s\n", argv[1]);
    return 2;
  }
  const unsigned keycode = XKeysymToKeycode(display, keysym);
  const Window root = DefaultRootWindow(display);
  XSetErrorHandler(on_error);
  for (const unsigned locks : {0u, unsigned{LockMask}, unsigned{Mod2Mask}, unsigned{LockMask | Mod2Mask}}) {
    XGrabKey(display, static_cast<int>(keycode), ControlMask | ShiftMask | locks, root, False, GrabModeAsync,
             GrabModeAsync);
  }
  XSync(display, False);
  if (grab_failed) {
    std::fprintf(stderr, "the combination is grabbed by another program\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != KeyPress || event.xkey.keycode != keycode) continue;
    std::printf("Pressed %.3f\n", wall_clock_ms());
    std::fflush(stdout);
    while (is_down(display, keycode)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::printf("Released %.3f\n", wall_clock_ms());
    std::fflush(stdout);
    // Drop the server's key repeats of the held key.
    XSync(display, True);
  }
}
