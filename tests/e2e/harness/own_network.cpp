#include "tests/e2e/harness/own_network.hpp"

#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace e2e {

namespace {

std::unexpected<std::string> failure(const std::string& what) {
  return std::unexpected(what + ": " + std::strerror(errno));
}

// Runs one ip(8) command; true when it succeeded.
bool ip(std::initializer_list<const char*> words) {
  std::vector<const char*> arguments{"ip"};
  arguments.insert(arguments.end(), words);
  arguments.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ip", nullptr, nullptr, const_cast<char* const*>(arguments.data()), environ) != 0) {
    return false;
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::expected<void, std::string> enter_own_network() {
  if (unshare(CLONE_NEWNET) != 0) return failure("cannot make a network namespace");
  // A new namespace has its loopback down; bringing it up gives it
  // 127.0.0.1/8 and ::1.
  const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return failure("cannot open a socket in the new namespace");
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(probe, SIOCGIFFLAGS, &loopback) == 0;
  if (up) {
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    up = ioctl(probe, SIOCSIFFLAGS, &loopback) == 0;
  }
  const int error = errno;
  close(probe);
  errno = error;
  if (!up) return failure("cannot bring up the loopback");
  // WebRTC offers no loopback address as a candidate: a veth pair gives the
  // namespace an interface with an address of its own (from TEST-NET-1),
  // over which a page's peer connections reach each other.
  if (!ip({"link", "add", "melvo0", "type", "veth", "peer", "name", "melvo1"}) ||
      !ip({"address", "add", "192.0.2.1/24", "dev", "melvo0"}) || !ip({"link", "set", "melvo0", "up"}) ||
      !ip({"link", "set", "melvo1", "up"})) {
    return std::unexpected(std::string("cannot set up a veth pair with ip(8)"));
  }
  return {};
}

}  // namespace e2e
