#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/window_manager.hpp"

namespace {

using namespace std::chrono_literals;

// A default browser of the test's own, for every scheme a page might ask
// for: it writes each address it gets on a line of its record.
void install_recording_handler(const e2e::TempDir& home) {
  const std::string script = home.path() + "/test-browser";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << home.path() << "/opened.txt'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(home.path() + "/data/applications");
  std::ofstream(home.path() + "/data/applications/test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\n"
      << "Exec=" << script << " %u\n"
      << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;"
         "x-scheme-handler/melvo;x-scheme-handler/about;\n";
  std::filesystem::create_directories(home.path() + "/config");
  std::ofstream mimeapps(home.path() + "/config/mimeapps.list");
  mimeapps << "[Default Applications]\n";
  for (const char* scheme : {"http", "https", "mailto", "tel", "melvo", "about"}) {
    mimeapps << "x-scheme-handler/" << scheme << "=test-browser.desktop\n";
  }
}

std::vector<std::string> opened(const e2e::TempDir& home) {
  std::vector<std::string> lines;
  std::ifstream record(home.path() + "/opened.txt");
  for (std::string line; std::getline(record, line);) lines.push_back(line);
  return lines;
}

// Every kind of request for a new window: a window.open of the page's own
// script, then requests made by clicks of the test's pointer as a user makes
// them: a window.open per click over the whole page, then a link with target
// "_blank" (top half) and an ordinary link clicked with the middle button
// (bottom half). The page reports each click and whether window.open was
// refused.
constexpr const char* requests = R"js(
// Refused is no window at all, or one that is closed as soon as the program
// has decided, where the engine hands the page a window before that (a busy
// machine takes a while).
const isRefused = (w) => new Promise((resolve) => {
  const asked = Date.now();
  const look = () => w === null || w.closed ? resolve(true) : Date.now() - asked > 4000 ? resolve(false) : setTimeout(look, 100);
  look();
});
const refused = [isRefused(window.open("https://example.com/a?b=1#c"))];
const clicked = ["HTTP://EXAMPLE.ORG/Up", "mailto:someone@example.com", "tel:+901234", "melvo://localhost/hata",
                 "about:blank", ""];
const pad = document.createElement("div");
pad.style = "position:fixed; inset:0; background:#36c";
document.body.appendChild(pad);
pad.addEventListener("click", () => {
  refused.push(isRefused(window.open(clicked[refused.length - 1])));
  if (refused.length <= clicked.length) return report("opened-" + refused.length, true);
  pad.remove();
  for (const [href, target, top] of [["https://example.com/link?from=click", "_blank", "0"],
                                     ["https://example.com/middle", "", "50%"]]) {
    const link = document.createElement("a");
    link.href = href;
    if (target) link.target = target;
    link.textContent = href;
    link.style = "position:fixed; left:0; right:0; height:50%; display:block; top:" + top;
    document.body.appendChild(link);
  }
  Promise.all(refused).then((all) => report("links", all));
});
report("ready", true);
// Tells the test that this page is still the one shown.
setInterval(() => report("still-here", location.href), 200);
)js";

TEST(NewWindows, WebAddressesGoToTheDefaultBrowserAndNoWindowOpens) {
  e2e::DesktopSession desktop({.page_steps = requests});
  install_recording_handler(desktop.home);
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_TRUE(desktop.front_end.wait_for_report("ready", 20s)) << melvo.output();
  const auto area = desktop.connection.geometry(window);
  const int middle = area.x + area.width / 2;

  for (int request = 2; request < 7; ++request) {
    e2e::click_at(desktop.display(), middle, area.y + area.height / 2);
    ASSERT_TRUE(desktop.front_end.wait_for_report("opened-" + std::to_string(request), 5s)) << request;
  }
  e2e::click_at(desktop.display(), middle, area.y + area.height / 2);
  EXPECT_EQ(desktop.front_end.wait_for_report("links", 10s), "[true,true,true,true,true,true,true]");
  std::this_thread::sleep_for(300ms);
  e2e::click_at(desktop.display(), middle, area.y + area.height / 4);
  std::this_thread::sleep_for(300ms);
  e2e::click_at(desktop.display(), middle, area.y + area.height * 3 / 4, 2);

  std::vector<std::string> expected{"http://example.org/Up", "https://example.com/link?from=click",
                                    "https://example.com/middle"};
  // The program's own page may ask without a click.
  expected.insert(expected.begin(), "https://example.com/a?b=1#c");
  ASSERT_TRUE(e2e::eventually([&] { return opened(desktop.home).size() >= expected.size(); }, 10s))
      << testing::PrintToString(opened(desktop.home)) << melvo.output();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(opened(desktop.home), expected);
  EXPECT_EQ(e2e::client_windows(desktop.display()), std::vector<Window>{window}) << "a window opened";
  const std::size_t reports = desktop.front_end.reports("still-here").size();
  EXPECT_TRUE(desktop.front_end.wait_for_report("still-here", 2s, reports)) << "the window left its page";
  EXPECT_FALSE(melvo.wait_for_exit(10ms));
}

}  // namespace

namespace {

// The front end fills the window with a frame of another origin, and opens a
// web address of its own after an asynchronous step, without a click.
std::string framing_steps() {
  return "const frame = document.createElement('iframe');\n"
         "frame.src = 'http://127.0.0.2:" +
         std::to_string(e2e::front_end_port()) +
         "/index.html';\n"
         "frame.style = 'position:fixed; inset:0; width:100%; height:100%; border:0';\n"
         "document.body.appendChild(frame);\n"
         "const isRefused = (w) => new Promise((done) => { const asked = Date.now(); const look = () => w === null || "
         "w.closed ? done(true) : Date.now() - asked > 4000 ? done(false) : setTimeout(look, 100); look(); });\n"
         "fetch('/index.html').then(() => isRefused(window.open('https://example.com/later')))\n"
         "  .then((refused) => report('later', refused));\n";
}

// The frame asks for 200 windows and a link's new window by script, then one
// window per click of the test's pointer.
constexpr const char* frame_steps = R"js(
for (let i = 0; i < 200; ++i) window.open("https://example.com/unasked-" + i);
const link = document.createElement("a");
link.href = "https://example.com/unasked-link";
link.target = "_blank";
document.body.appendChild(link);
link.click();
const pad = document.createElement("div");
pad.style = "position:fixed; inset:0; background:#c63";
document.body.appendChild(pad);
pad.addEventListener("click", () => report("clicked", window.open("https://example.com/clicked") !== undefined));
report("frame-ready", true);
)js";

TEST(NewWindows, AFrameOfAnotherOriginOpensTheBrowserOnlyWhenClicked) {
  e2e::DesktopSession desktop({.page_steps = framing_steps()});
  e2e::FixtureServer other_origin("127.0.0.2", e2e::front_end_port());
  other_origin.set_test_script(frame_steps);
  install_recording_handler(desktop.home);
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_EQ(other_origin.wait_for_report("frame-ready", 20s), "true") << melvo.output();
  ASSERT_EQ(desktop.front_end.wait_for_report("later", 10s), "true");
  // What the frame asked for by itself would have reached the browser by now.
  std::this_thread::sleep_for(2s);
  std::vector<std::string> expected{"https://example.com/later"};
  EXPECT_EQ(opened(desktop.home), expected);

  const auto area = desktop.connection.geometry(window);
  e2e::click_at(desktop.display(), area.x + area.width / 2, area.y + area.height / 2);
  ASSERT_EQ(other_origin.wait_for_report("clicked", 5s), "true");
  expected.push_back("https://example.com/clicked");
  ASSERT_TRUE(e2e::eventually([&] { return opened(desktop.home).size() >= expected.size(); }, 10s))
      << testing::PrintToString(opened(desktop.home)) << melvo.output();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(opened(desktop.home), expected);
  EXPECT_EQ(e2e::client_windows(desktop.display()), std::vector<Window>{window}) << "a window opened";
}

}  // namespace
