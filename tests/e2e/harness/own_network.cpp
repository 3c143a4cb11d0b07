#include "tests/e2e/harness/own_network.hpp"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

namespace {

std::unexpected<std::string> failure(const std::string& what) {
  return std::unexpected(what + ": " + std::strerror(errno));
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
  return {};
}

}  // namespace e2e
