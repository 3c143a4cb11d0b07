/*
 * Runs a private dbus-daemon as a child process that listens on a socket in the object's own
 * temporary folder, and blocks until the daemon prints its address. The constructor calls launch,
 * the destructor calls end, and restart calls end and then launch. end leaves daemon_ at -1, so
 * ending twice does nothing and a later launch starts afresh.
 */
#include "tests/e2e/harness/dbus_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace e2e {

// folder_ is declared before address_, so the folder already exists when the address is built from
// its path.
DbusSession::DbusSession() : address_("unix:path=" + folder_.path() + "/bus") { launch(); }

DbusSession::~DbusSession() { end(); }

void DbusSession::restart() {
  end();
  launch();
}

void DbusSession::launch() {
  // A socket left by a killed daemon would keep the new one from listening.
  ::unlink((folder_.path() + "/bus").c_str());
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  daemon_ = fork();
  if (daemon_ < 0) throw std::runtime_error("fork failed");
  if (daemon_ == 0) {
    close(fds[0]);
    // The daemon gets SIGKILL if the test process dies, so no bus outlives a crashed test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    // The pipe's write end stays open across exec, and the daemon writes its address to that
    // descriptor number.
    const std::string print = "--print-address=" + std::to_string(fds[1]);
    const std::string address = "--address=" + address_;
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", address.c_str(), print.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy of the write end closed, the read below sees end of file if the child
  // exits or exec fails without printing, and launch then throws.
  close(fds[1]);
  // The daemon prints its address once it listens.
  std::string printed;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') printed += c;
  close(fds[0]);
  if (printed.empty()) throw std::runtime_error("dbus-daemon did not start");
}

void DbusSession::end() {
  if (daemon_ < 0) return;
  kill(daemon_, SIGKILL);
  waitpid(daemon_, nullptr, 0);
  daemon_ = -1;
}

}  // namespace e2e
