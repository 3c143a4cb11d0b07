#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

#include <nlohmann/json.hpp>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/window_manager.hpp"
#include "tests/e2e/harness/x_keyboard.hpp"

namespace {

using namespace std::chrono_literals;

// Every load of the page sets the three shortcuts.
constexpr const char* shortcut_steps =
    R"js(kisayolPaneli.ayarla({ ptt: "Ctrl+Shift+A", mik: "Ctrl+Shift+B", kulaklik: "F9" });)js";
const nlohmann::json all_registered = nlohmann::json::parse(
    R"({"ok":true,"value":[{"ad":"ptt","kayitli":true},{"ad":"mik","kayitli":true},{"ad":"kulaklik","kayitli":true}]})");

// The answer the page reported, read as JSON.
nlohmann::json answer(const e2e::FixtureServer& front_end, std::size_t index) {
  const auto body = front_end.wait_for_report("kisayollari_ayarla", std::chrono::seconds(20), index);
  return body ? nlohmann::json::parse(*body) : nlohmann::json();
}

std::size_t front_end_loads(const e2e::FixtureServer& front_end) {
  std::size_t loads = 0;
  for (const auto& request : front_end.requests()) loads += request.method == "GET" && request.path == "/index.html";
  return loads;
}

// Ends the processes that render the program's pages, as a crash would.
void kill_page_processes(const e2e::MelvoApp& melvo) {
  const auto pages = e2e::page_processes(melvo.pid());
  ASSERT_FALSE(pages.empty()) << "no page process";
  for (pid_t page : pages) ::kill(page, SIGKILL);
}

TEST(PageProcess, WhenItDiesTheFrontEndComesBackWithItsCallsAndShortcuts) {
  e2e::DesktopSession desktop({.page_steps = shortcut_steps});
  e2e::XKeyboard keys(desktop.x.display());
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_EQ(answer(desktop.front_end, 0), all_registered) << melvo.output();
  ASSERT_TRUE(desktop.front_end.wait_for_report("kisayol-dinleniyor", 10s));
  ASSERT_EQ(front_end_loads(desktop.front_end), 1u);

  kill_page_processes(melvo);
  ASSERT_TRUE(e2e::eventually([&] { return front_end_loads(desktop.front_end) == 2; }, 15s))
      << "the front end was not loaded again\n" << melvo.output();
  EXPECT_EQ(answer(desktop.front_end, 1), all_registered);
  ASSERT_TRUE(desktop.front_end.wait_for_report("kisayol-dinleniyor", 10s, 1));

  // The new page alone gets the press and the release, once each.
  for (const char* key : {"Control_L", "Shift_L", "a"}) keys.press(key);
  for (const char* key : {"a", "Shift_L", "Control_L"}) keys.release(key);
  (void)desktop.front_end.wait_for_report("kisayol-olayi", 5s, 1);
  std::this_thread::sleep_for(500ms);
  std::vector<nlohmann::json> events;
  for (const auto& body : desktop.front_end.reports("kisayol-olayi")) events.push_back(nlohmann::json::parse(body));
  EXPECT_EQ(events, (std::vector<nlohmann::json>{{{"ad", "ptt"}, {"durum", "Pressed"}},
                                                 {{"ad", "ptt"}, {"durum", "Released"}}}));
  EXPECT_EQ(e2e::client_windows(desktop.display()), std::vector<Window>{window});
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

TEST(PageProcess, EveryFrontEndThatComesBackHasItsPageInterface) {
  // The page's scripts tell whether the interface was there when they began,
  // once the load is over (a restart waits for the one before it to finish).
  e2e::DesktopSession desktop({.page_steps = R"js(
const found = typeof window.__TRELLIS__;
addEventListener("load", () => setTimeout(() => report("interface", found), 100));
)js"});
  auto& melvo = desktop.start();
  // Twenty in a test run; MELVO_E2E_PAGE_KILLS asks for more by hand.
  const char* asked = std::getenv("MELVO_E2E_PAGE_KILLS");
  const std::size_t kills = asked != nullptr ? std::strtoul(asked, nullptr, 10) : 20;
  std::size_t missing = 0;
  for (std::size_t i = 0; i <= kills; ++i) {
    const auto seen = desktop.front_end.wait_for_report("interface", 20s, i);
    ASSERT_TRUE(seen) << "load " << i << " did not report\n" << melvo.output();
    missing += *seen != "\"object\"";
    if (i < kills) kill_page_processes(melvo);
  }
  EXPECT_EQ(missing, 0u) << "of " << kills + 1 << " loads";
}

}  // namespace
