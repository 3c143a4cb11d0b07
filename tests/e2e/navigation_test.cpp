#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"

namespace {

using namespace std::chrono_literals;

// The front end sends its window to addresses that no web view shows: by
// script, by a link's click and through a form, one after the other. Then it
// makes a page call and says it is still there.
constexpr const char* navigations = R"js(
const pause = () => new Promise((done) => setTimeout(done, 400));
(async () => {
  location.href = "mailto:someone@example.com";
  await pause();
  const link = document.createElement("a");
  link.href = "tel:+901234";
  document.body.appendChild(link);
  link.click();
  await pause();
  location.assign("unknown-scheme:whatever");
  await pause();
  const form = document.createElement("form");
  form.action = "sms:+905551234";
  document.body.appendChild(form);
  form.submit();
  await pause();
  await reportCall("call", "mikrofon_etiketi", { muted: true });
  report("done", location.href);
})();
)js";

TEST(Navigation, AnAddressTheViewCannotShowLeavesTheFrontEndInPlace) {
  e2e::DesktopSession desktop({.page_steps = navigations});
  auto& melvo = desktop.start();
  desktop.main_window();
  const auto done = desktop.front_end.wait_for_report("done", 20s);
  ASSERT_TRUE(done) << "the front end is gone\n" << melvo.output();
  EXPECT_EQ(*done, "\"" + e2e::front_end_url() + "index.html\"");
  EXPECT_EQ(desktop.front_end.wait_for_report("call", 5s), R"({"ok":true,"value":null})");
  EXPECT_EQ(desktop.front_end.reports("loaded").size(), 1u) << "the front end was loaded again";
}

}  // namespace
