/*
 * Tests new_window_may_reach_handler, which decides whether a page's request to open a window is
 * passed on. When the window shows the program's own page, a requester of the front end's origin
 * or of the program's own scheme passes without a gesture. Any other requester passes only with a
 * user gesture, and so does any request from a window that does not show the program's own page.
 * Origins are matched on scheme, host and port. A requester that is empty, does not parse or is
 * "null" counts as foreign.
 */
#include "trellis/page/new_window_gate.hpp"

#include <gtest/gtest.h>

#include "tests/unit/front_end_runtime.hpp"

namespace {

// One row: a label for failure output, whether the window shows the program's own page, the
// requester address the engine reports, whether a user gesture came with the request, and the
// expected decision.
struct Case {
  const char* what;
  bool page_is_local;
  const char* requester;
  bool user_gesture;
  bool reaches_handler;
};

TEST(NewWindowGate, TheProgramsOwnPageAsksFreelyAnyOtherOnlyWithTheUsersGesture) {
  const auto runtime = melvo_test::front_end_runtime();
  const Case cases[] = {
      {"the front end, after an asynchronous step", true, "https://melvo.example/", false, true},
      {"the front end, its full address", true, "https://melvo.example/index.html?x=1", false, true},
      {"the front end, its origin alone", true, "https://melvo.example", false, true},
      {"the front end, clicked", true, "https://melvo.example/", true, true},
      {"a frame of the front end's origin", true, "https://melvo.example/frame.html", false, true},
      {"the program's own scheme", true, "melvo://localhost/hata", false, true},
      {"a frame of another origin", true, "https://ads.example/", false, false},
      {"a frame of another origin, its origin alone", true, "https://ads.example", false, false},
      {"a frame of another origin, clicked", true, "https://ads.example/", true, true},
      {"the same host on another port", true, "https://melvo.example:8443/", false, false},
      {"the same host without https", true, "http://melvo.example/", false, false},
      {"a requester the engine cannot name", true, "", false, false},
      {"a requester the engine cannot name, clicked", true, "", true, true},
      {"an address that does not parse", true, "not an address", false, false},
      {"an opaque origin", true, "null", false, false},
      {"the front end's origin in a window showing another site", false, "https://melvo.example/", false, false},
      {"another site's page", false, "https://other.example/", false, false},
      {"another site's page, clicked", false, "https://other.example/", true, true},
  };
  for (const auto& c : cases) {
    // Built from the Case fields in their order: locality, requester, gesture.
    const trellis::detail::NewWindowSource source{c.page_is_local, c.requester, c.user_gesture};
    // The streamed label names the failing row, since all rows share one EXPECT.
    EXPECT_EQ(trellis::detail::new_window_may_reach_handler(*runtime, source), c.reaches_handler) << c.what;
  }
}

}  // namespace
