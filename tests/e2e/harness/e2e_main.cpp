// The end-to-end tests' main: each test process gets a network of its own
// before anything starts, when the build asks for it (MELVO_E2E_OWN_NETWORK).
#include <gtest/gtest.h>

#include <iostream>

#include "tests/e2e/harness/own_network.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
#if MELVO_E2E_OWN_NETWORK
  // Listing the tests (as the build does) needs no network.
  if (!GTEST_FLAG_GET(list_tests)) {
    if (auto entered = e2e::enter_own_network(); !entered) {
      std::cerr << "e2e: " << entered.error()
                << "\nThese tests were built to run side by side, each in a network namespace of its own, which "
                   "needs root; configure with -DMELVO_E2E_OWN_NETWORK=OFF to run them one at a time instead.\n";
      return 1;
    }
  }
#endif
  return RUN_ALL_TESTS();
}
