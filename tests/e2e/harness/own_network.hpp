#pragma once
// A network of the test process's own: a fresh network namespace with its
// loopback up. Each test then has the compiled-in front-end port to itself,
// so tests can run side by side. Everything the test starts afterwards
// (X server, buses, sound server, the program) shares it, abstract unix
// sockets included, which are per network namespace.
#include <expected>
#include <string>

namespace e2e {

// Moves the calling process into its own network namespace. Call it before
// any thread starts: the namespace belongs to the calling thread and to what
// it starts from then on. Needs CAP_SYS_ADMIN (root).
std::expected<void, std::string> enter_own_network();

}  // namespace e2e
