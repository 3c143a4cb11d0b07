/*
 * End-to-end test of which web permissions the program grants to pages. The front end's own page
 * and a page of another origin run the same script, which asks for the microphone, notifications
 * and the location and reports each outcome. The front end reports first and then moves itself to
 * the other origin's fixture server, so one program run checks both pages in that order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/pulse_audio_server.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// What a page asks for, each reported as granted, or the name of the
// refusal: the microphone, notifications and the location.
constexpr const char* ask_for_everything = R"js(
async function askForEverything() {
  const outcome = async (promise) => { try { await promise; return "granted"; } catch (e) { return e.name || String(e); } };
  const microphone = await outcome(navigator.mediaDevices.getUserMedia({ audio: true }));
  // An engine may grant them before the page asks.
  const notifications = Notification.permission === "granted" ? "granted" : await Notification.requestPermission();
  const location = await new Promise((done) => navigator.geolocation.getCurrentPosition(
      () => done("granted"), (e) => done(e.code === e.PERMISSION_DENIED ? "denied" : "error " + e.code), { timeout: 10000 }));
  return { microphone, notifications, location };
}
)js";

TEST(PagePermissions, TheFrontEndGetsTheMicrophoneAndNotificationsAndAnotherOriginNothing) {
  // Port 0 lets the system pick a free port, and other.port() then gives the chosen one, from
  // which the front end's navigation target is built.
  e2e::FixtureServer other("127.0.0.1", 0);
  other.set_test_script(std::string(ask_for_everything) + "askForEverything().then((r) => report('asked', r));");
  e2e::DesktopSession desktop({.page_steps = std::string(ask_for_everything) +
                                             "askForEverything().then(async (r) => { await report('asked', r); "
                                             "location.href = 'http://127.0.0.1:" +
                                             std::to_string(other.port()) + "/index.html'; });"});
  // Brought up before desktop.start(), so a sound server already runs when the page asks for the
  // microphone.
  e2e::PulseAudioServer sound(desktop.home);
  auto& melvo = desktop.start();

  auto own = desktop.front_end.wait_for_report("asked", 30s);
  ASSERT_TRUE(own) << melvo.output();
  EXPECT_EQ(json::parse(*own), json({{"microphone", "granted"}, {"notifications", "granted"}, {"location", "denied"}}))
      << melvo.output();

  // Only reached after the front end has reported and navigated, since that navigation is what
  // loads the other origin's page.
  auto foreign = other.wait_for_report("asked", 30s);
  ASSERT_TRUE(foreign) << melvo.output();
  EXPECT_EQ(json::parse(*foreign),
            json({{"microphone", "NotAllowedError"}, {"notifications", "denied"}, {"location", "denied"}}))
      << melvo.output();
}

}  // namespace
