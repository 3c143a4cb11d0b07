/*
 * Checks detail::view_can_show, which decides from a URL alone whether the view may load it,
 * against a table of accepted and rejected addresses, using the runtime built by the test helper.
 */
#include "trellis/page/view_can_show.hpp"

#include <gtest/gtest.h>

#include "tests/unit/front_end_runtime.hpp"

namespace {

struct Case {
  const char* url;
  bool shown;
};

TEST(ViewCanShow, WebPagesThePagesTheEngineMakesAndTheProgramsSchemesButNoOtherScheme) {
  const auto runtime = melvo_test::front_end_runtime();
  // Scheme matching ignores case. about: passes only for exactly blank or srcdoc, with an optional
  // fragment. A scheme must start with a letter and hold no space, and near misses such as httpx,
  // melvo2 and about:blankx must fail.
  const Case cases[] = {
      {"https://melvo.example/index.html", true},
      {"http://example.org/", true},
      {"HTTPS://EXAMPLE.ORG/", true},
      {"data:text/html,<p>x</p>", true},
      {"blob:https://melvo.example/0f3c", true},
      {"about:blank", true},
      {"about:blank#top", true},
      {"about:srcdoc", true},
      {"ABOUT:BLANK", true},
      {"melvo://localhost/hata", true},
      {"MELVO://localhost/", true},
      {"mailto:someone@example.com", false},
      {"tel:+901234", false},
      {"sms:+905551234", false},
      {"file:///etc/passwd", false},
      {"about:config", false},
      {"about:blankx", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/", false},
      {"unknown-scheme:whatever", false},
      {"httpx://example.org/", false},
      {"melvo2://localhost/", false},
      {"", false},
      {":nothing", false},
      {"no scheme at all", false},
      {"1http://example.org/", false},
      {"ht tp://example.org/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(trellis::detail::view_can_show(*runtime, c.url), c.shown) << c.url;
}

}  // namespace
