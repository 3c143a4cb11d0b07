/*
 * Starts the fixture server on the loopback at the front end's port; a constructor exception
 * becomes a null result with its message on standard error, and the isolation headers are added
 * only when asked for.
 */
#include "bench/fixture_front_end.hpp"

#include <iostream>

#include "tests/e2e/harness/melvo_app.hpp"

namespace bench {

std::unique_ptr<e2e::FixtureServer> serve_fixture_front_end(bool cross_origin_isolated) {
  std::unique_ptr<e2e::FixtureServer> server;
  try {
    server = std::make_unique<e2e::FixtureServer>("127.0.0.1", e2e::front_end_port());
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return nullptr;
  }
  if (cross_origin_isolated) {
    server->add_response_header("Cross-Origin-Opener-Policy", "same-origin");
    server->add_response_header("Cross-Origin-Embedder-Policy", "require-corp");
  }
  return server;
}

}  // namespace bench
