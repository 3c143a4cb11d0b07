#pragma once
// The fixture front end at the compiled-in address, as every benchmark serves
// it.
#include <memory>

#include "tests/e2e/harness/fixture_server.hpp"

namespace bench {

// Null, with the reason on standard error, when the port is taken. An
// isolated page gets the page clock's fine resolution.
std::unique_ptr<e2e::FixtureServer> serve_fixture_front_end(bool cross_origin_isolated);

}  // namespace bench
