// Serves the fixture front end on loopback until it is stopped, for a person
// to try the program with.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tests/e2e/harness/fixture_server.hpp"

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 47831;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  e2e::FixtureServer server("127.0.0.1", port);
  std::cerr << "fixture front end on http://127.0.0.1:" << port << "/\n";
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
