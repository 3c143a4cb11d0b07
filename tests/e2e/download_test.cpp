/*
 * End-to-end tests of how the program saves downloads. Each test runs the program on a desktop
 * session whose home is set as the download folder. The fixture page starts downloads in iframes,
 * and the test then checks the files left in the home and the program's output. saved lists what
 * the program wrote. body_of rebuilds the 64 KiB body the test expects for a tag, and long_name
 * rebuilds the long requested name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/e2e/harness/desktop_session.hpp"
#include "tests/e2e/harness/window_manager.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Starts a download of the fixture server's /download with that query, in a
// frame of its own: navigations of one frame would cancel each other.
constexpr const char* start_download = R"js(
function startDownload(query) {
  const frame = document.createElement("iframe");
  frame.src = "/download?" + query;
  document.body.appendChild(frame);
}
)js";

// The folder where xdg-user-dirs leaves the download folder unset: the home
// folder itself, where a login shell finds its start files.
void download_to_home(const e2e::TempDir& home) {
  // The file sets the download folder to $HOME/, so downloads land beside start files such as
  // .bash_profile.
  fs::create_directories(home.path() + "/config");
  std::ofstream(home.path() + "/config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/\"\n";
}

// What the program saved in the home: everything but the test's own folders
// and the program's logs.
std::set<std::string> saved(const e2e::TempDir& home) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(home.path())) {
    const std::string name = entry.path().filename().string();
    // Folders and melvo-*.log files are skipped, so a settled home lists only downloads and the
    // pre-made ayni.txt.
    if (entry.is_directory() || (name.starts_with("melvo-") && name.ends_with(".log"))) continue;
    names.insert(name);
  }
  return names;
}

std::string content(const e2e::TempDir& home, const std::string& name) {
  return e2e::read_file(home.path() + "/" + name);
}

std::string body_of(const std::string& tag) {
  std::string body;
  while (body.size() < 64 * 1024) body += tag;
  body.resize(64 * 1024);
  return body;
}

std::string long_name() {
  std::string name;
  // Each ş is two bytes in UTF-8, so 296 copies make 592 bytes, far past the 255-byte name limit
  // once .pdf is added.
  for (int i = 0; i < 296; ++i) name += "ş";
  return name + ".pdf";
}

TEST(Downloads, NamesAreVisibleFitTheFileSystemAndAreNeverSharedOrOverwritten) {
  e2e::DesktopSession desktop({.page_steps = std::string(start_download) + R"js(
startDownload("name=.bash_profile&tag=profil");
startDownload("name=" + encodeURIComponent("ş".repeat(296) + ".pdf") + "&tag=uzun");
for (let i = 0; i < 4; ++i) startDownload("name=ayni.txt&hold=2000&tag=ayni-" + i);
report("started", true);
)js"});
  download_to_home(desktop.home);
  // This earlier ayni.txt forces all four parallel ayni.txt downloads onto numbered names, and it
  // must keep its own content.
  std::ofstream(desktop.home.path() + "/ayni.txt") << "onceden";
  auto& melvo = desktop.start();
  ASSERT_TRUE(desktop.front_end.wait_for_report("started", 30s)) << melvo.output();

  // Seven files once every part has moved into place.
  const auto settled = [&] {
    const auto names = saved(desktop.home);
    return names.size() == 7 &&
           std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".part"); });
  };
  ASSERT_TRUE(e2e::eventually(settled, 30s)) << testing::PrintToString(saved(desktop.home)) << melvo.output();
  const auto names = saved(desktop.home);
  // The leading dot of .bash_profile is expected to be gone, so the download is neither hidden nor
  // a shell start file.
  std::set<std::string> expected{"bash_profile", "ayni.txt",     "ayni (1).txt",
                                 "ayni (2).txt", "ayni (3).txt", "ayni (4).txt"};
  std::string long_saved;
  for (const auto& name : names) {
    // The shortened name cannot be predicted exactly, so it is picked out by its first letter.
    if (name.starts_with("ş")) long_saved = name;
  }
  expected.insert(long_saved);
  EXPECT_EQ(names, expected) << melvo.output();
  EXPECT_EQ(content(desktop.home, "bash_profile"), body_of("profil"));
  EXPECT_FALSE(fs::exists(desktop.home.path() + "/.bash_profile"));

  EXPECT_TRUE(long_saved.ends_with(".pdf")) << long_saved;
  // At most 255 - 16 = 239 bytes and at least 200, so the name was cut, but not far.
  EXPECT_LE(long_saved.size(), 255u - 16u) << long_saved;
  EXPECT_GE(long_saved.size(), 200u) << long_saved;
  // The kept part without .pdf must be a prefix of the requested name, which fails if a two-byte ş
  // was split.
  EXPECT_TRUE(long_name().starts_with(long_saved.substr(0, long_saved.size() - 4))) << "cut inside a letter";
  EXPECT_EQ(content(desktop.home, long_saved), body_of("uzun"));

  EXPECT_EQ(content(desktop.home, "ayni.txt"), "onceden");
  std::set<std::string> parallel;
  // Compared as a set, because which numbered name gets which tag depends on the order the
  // downloads finish.
  for (int n = 1; n <= 4; ++n) parallel.insert(content(desktop.home, "ayni (" + std::to_string(n) + ").txt"));
  EXPECT_EQ(parallel,
            (std::set<std::string>{body_of("ayni-0"), body_of("ayni-1"), body_of("ayni-2"), body_of("ayni-3")}));
}

TEST(Downloads, ADownloadThatFailsLeavesNothingAndSaysSo) {
  e2e::DesktopSession desktop({.page_steps = std::string(start_download) + R"js(
startDownload("name=kesik.zip&drop=1&tag=kesik");
report("started", true);
)js"});
  download_to_home(desktop.home);
  auto& melvo = desktop.start();
  ASSERT_TRUE(desktop.front_end.wait_for_report("started", 30s)) << melvo.output();
  // Waits until the output reports a failure, then checks that it names both the address and the
  // path that got nothing.
  ASSERT_TRUE(e2e::eventually([&] { return melvo.output().find(" failed: ") != std::string::npos; }, 30s))
      << testing::PrintToString(saved(desktop.home)) << melvo.output();
  const std::string output = melvo.output();
  EXPECT_NE(output.find("download of " + e2e::front_end_url() + "download?name=kesik.zip"), std::string::npos)
      << output;
  EXPECT_NE(output.find("nothing was saved as " + desktop.home.path() + "/kesik.zip"), std::string::npos) << output;
  // The pause gives any late leftover file time to appear before the home is checked empty.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(saved(desktop.home), std::set<std::string>{});
}

// The front end fills the window with a frame of another origin, which
// starts a download by itself at once, and another when the user clicks it.
constexpr const char* frame_steps = R"js(
startDownload("name=yabanci.sh&tag=kendiliginden");
const pad = document.createElement("div");
pad.style = "position:fixed; inset:0; background:#c63";
document.body.appendChild(pad);
pad.addEventListener("click", () => startDownload("name=tiklandi.txt&tag=tiklandi"));
report("frame-ready", true);
)js";

TEST(Downloads, AFrameOfAnotherOriginSavesAFileOnlyWhenTheUserClicks) {
  e2e::FixtureServer other("127.0.0.1", 0);
  other.set_test_script(std::string(start_download) + frame_steps);
  e2e::DesktopSession desktop({.page_steps = "const frame = document.createElement('iframe');\n"
                                             "frame.src = 'http://127.0.0.1:" +
                                             std::to_string(other.port()) +
                                             "/index.html';\n"
                                             "frame.style = 'position:fixed; inset:0; width:100%; height:100%; "
                                             "border:0';\n"
                                             "document.body.appendChild(frame);\n"});
  download_to_home(desktop.home);
  auto& melvo = desktop.start();
  const Window window = desktop.main_window();
  ASSERT_EQ(other.wait_for_report("frame-ready", 30s), "true") << melvo.output();
  // The download the frame starts on its own must be refused and logged with this text.
  const std::string refused = "download?name=yabanci.sh&tag=kendiliginden refused: ";
  ASSERT_TRUE(e2e::eventually([&] { return melvo.output().find(refused) != std::string::npos; }, 20s))
      << melvo.output();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(saved(desktop.home), std::set<std::string>{});

  const auto area = desktop.connection.geometry(window);
  // Clicking the window's centre hits the frame's full-window pad, whose handler starts the second
  // download.
  e2e::click_at(desktop.display(), area.x + area.width / 2, area.y + area.height / 2);
  ASSERT_TRUE(e2e::eventually(
      [&] {
        // Only tiklandi.txt with its full body may exist; the refused download must still have
        // left nothing.
        return saved(desktop.home) == std::set<std::string>{"tiklandi.txt"} &&
               content(desktop.home, "tiklandi.txt") == body_of("tiklandi");
      },
      20s))
      << testing::PrintToString(saved(desktop.home)) << melvo.output();
}

}  // namespace
