#include "trellis/page/download_gate.hpp"

#include <gtest/gtest.h>

#include "tests/unit/front_end_runtime.hpp"

namespace {

// One download case: a label for failure messages, the page showing it, the address being fetched,
// whether a user gesture started it, and the expected result.
struct Case {
  const char* what;
  const char* page;
  const char* address;
  bool user_gesture;
  bool starts;
};

TEST(DownloadGate, TheProgramsOwnPageSavesItsOwnFilesFreelyAnythingElseOnlyWithTheUsersGesture) {
  const auto runtime = melvo_test::front_end_runtime();
  const Case cases[] = {
      {"the front end's own file", "https://melvo.example/", "https://melvo.example/rapor.pdf", false, true},
      {"a blob the front end made", "https://melvo.example/", "blob:https://melvo.example/1f2e", false, true},
      {"the program's own scheme", "melvo://localhost/hata", "melvo://localhost/x.txt", false, true},
      {"another origin's file in the front end", "https://melvo.example/", "https://ads.example/x.sh", false, false},
      {"the same, clicked", "https://melvo.example/", "https://ads.example/x.sh", true, true},
      {"another origin's blob", "https://melvo.example/", "blob:https://ads.example/1f2e", false, false},
      {"a data address", "https://melvo.example/", "data:text/plain,x", false, false},
      {"a data address, clicked", "https://melvo.example/", "data:text/plain,x", true, true},
      {"the same host on another port", "https://melvo.example/", "https://melvo.example:8443/x", false, false},
      {"an address the engine cannot name", "https://melvo.example/", "", false, false},
      {"the front end's file in a window showing another site", "https://other.example/",
       "https://melvo.example/rapor.pdf", false, false},
      {"a page the engine cannot name", "", "https://melvo.example/rapor.pdf", false, false},
      {"another site's page, clicked", "https://other.example/", "https://other.example/a", true, true},
  };
  // Every case is checked, and a failure names it by its label.
  for (const auto& c : cases) {
    const trellis::detail::DownloadSource source{c.page, c.address, c.user_gesture};
    EXPECT_EQ(trellis::detail::download_may_start(*runtime, source), c.starts) << c.what;
  }
}

}  // namespace
