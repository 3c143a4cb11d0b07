/*
 * Starts a private Xvfb and, on request, an openbox window manager on it, and stops both in
 * reverse order when destroyed. Xvfb chooses a free display number and writes it to the pipe
 * passed with -displayfd; the constructor reads it up to the newline and then polls until a
 * connection succeeds. With a window manager it also waits until some client owns the WM_S0
 * selection, which a window manager holds while it manages screen 0.
 */
#include "tests/e2e/harness/xvfb.hpp"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/e2e/harness/process.hpp"

namespace e2e {

namespace {

bool display_answers(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XCloseDisplay(x);
  return true;
}

}  // namespace

Xvfb::Xvfb(bool with_window_manager, int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = fork();
  if (server_ == 0) {
    close(fds[0]);
    // The server is killed when the test process dies, so a crashed test leaves no server running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  // With the write end closed here, read returns 0 if Xvfb exits without writing, number stays
  // empty and the constructor throws.
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  // Up to 100 tries 20 ms apart, about two seconds, after which it goes on without an error.
  for (int i = 0; i < 100 && !display_answers(display_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));

  if (with_window_manager) {
    window_manager_ = spawn_process({"openbox", "--sm-disable"}, {{"DISPLAY", display_}}, "/dev/null");
    // Wait until the window manager owns the screen.
    Display* x = XOpenDisplay(display_.c_str());
    const Atom selection = XInternAtom(x, "WM_S0", False);
    // Up to 200 polls 20 ms apart, about four seconds, then it proceeds even with no owner.
    for (int i = 0; i < 200 && XGetSelectionOwner(x, selection) == None; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(x);
  }
}

Xvfb::~Xvfb() {
  // The window manager goes first, while its display still exists; waitpid reaps each child.
  if (window_manager_ > 0) {
    kill(window_manager_, SIGTERM);
    waitpid(window_manager_, nullptr, 0);
  }
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

}  // namespace e2e
