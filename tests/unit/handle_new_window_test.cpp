/*
 * Tests handle_new_window. Every request is denied to the page, and only http and https addresses
 * are passed to the Opener kept in the app state. Other schemes, including ones that merely begin
 * with "http", reach nothing. The opener here records each URL and fails every time, which shows
 * that its failure does not change the answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "src/lib/handle_new_window.hpp"
#include "tests/unit/loop_app.hpp"
#include "trellis/opener/opener.hpp"

namespace {

using trellis_test::LoopApp;

TEST(HandleNewWindow, RefusesEveryRequestAndSendsOnlyWebAddressesToTheOpener) {
  LoopApp loop;
  std::vector<std::string> opened;
  loop.runtime->state.manage(trellis::Opener([&](const std::string& url) -> std::expected<void, trellis::Error> {
    opened.push_back(url);
    // A failing browser changes nothing for the page.
    return std::unexpected(trellis::Error{"no browser"});
  }));
  const trellis::NewWindowRequest requests[] = {
      {"https://example.com/a?b=1#c", "https"},
      {"http://example.org/", "http"},
      {"mailto:ayse@example.com", "mailto"},
      {"tel:+901234", "tel"},
      {"about:blank", "about"},
      {"melvo://localhost/hata", "melvo"},
      {"file:///etc/passwd", "file"},
      {"data:text/html,x", "data"},
      {"blob:https://example.com/1", "blob"},
      {"javascript:alert(1)", "javascript"},
      {"httpx://example.com/", "httpx"},
      {"https-evil://example.com/", "https-evil"},
  };
  for (const auto& request : requests) {
    EXPECT_EQ(melvo_lib::handle_new_window(loop.app, request), trellis::NewWindowResponse::Deny) << request.url;
  }
  // Only the first two requests reach the opener, in the order they were handled.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a?b=1#c", "http://example.org/"}));
}

}  // namespace
