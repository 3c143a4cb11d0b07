/*
 * Checks that a page's cookie, local storage item and IndexedDB record outlive a quit from the
 * tray. The first start reports finding nothing and stores one of each, and the tray's Cik entry
 * ends it with exit code 0. A second start in the same DesktopSession must then report the stored
 * values, read as the found report at index 1.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness/desktop_session.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Reports what the front end finds of an earlier run, then stores its own:
// a cookie, a local storage item and an IndexedDB record.
constexpr const char* remember = R"js(
(async () => {
  const database = await new Promise((done, failed) => {
    const open = indexedDB.open("melvo-test", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("kayitlar");
    open.onsuccess = () => done(open.result);
    open.onerror = () => failed(open.error);
  });
  const store = (mode) => database.transaction("kayitlar", mode).objectStore("kayitlar");
  const record = await new Promise((done) => {
    const get = store("readonly").get("oturum");
    get.onsuccess = () => done(get.result === undefined ? null : get.result);
    get.onerror = () => done("error");
  });
  await report("found", { cookie: document.cookie, local: localStorage.getItem("oturum"), record });
  document.cookie = "oturum=c1; max-age=86400; path=/";
  localStorage.setItem("oturum", "l1");
  await new Promise((done) => {
    const put = store("readwrite").put("i1", "oturum");
    put.transaction.oncomplete = done;
  });
  await report("stored", true);
})();
)js";

TEST(SiteData, CookiesLocalStorageAndIndexedDbSurviveAQuitThroughTheTray) {
  e2e::DesktopSession desktop({.page_steps = remember});
  auto& first = desktop.start();
  auto item = desktop.watcher->wait_for_registration(20s);
  ASSERT_TRUE(item) << first.output();
  auto found = desktop.front_end.wait_for_report("found", 20s);
  ASSERT_TRUE(found) << first.output();
  // An empty cookie string and null for both lookups mean no earlier run left anything in this
  // home.
  EXPECT_EQ(json::parse(*found), json({{"cookie", ""}, {"local", nullptr}, {"record", nullptr}}));
  ASSERT_TRUE(desktop.front_end.wait_for_report("stored", 20s)) << first.output();

  // Menu entry id 3 is Cik, clicked only after the stored report, so the quit comes after all
  // three writes have finished.
  desktop.watcher->click(*item, 3);  // "Cik"
  ASSERT_EQ(first.wait_for_exit(10s), 0) << first.output();

  auto& second = desktop.start();
  found = desktop.front_end.wait_for_report("found", 20s, 1);
  ASSERT_TRUE(found) << second.output();
  EXPECT_EQ(json::parse(*found), json({{"cookie", "oturum=c1"}, {"local", "l1"}, {"record", "i1"}}));

  // All of it is kept in the program's folders of the user's XDG data and cache.
  namespace fs = std::filesystem;
  // The XDG data and cache folders used here lie under desktop.home.path(), in its data and cache
  // subfolders.
  const fs::path data = desktop.home.path() + "/data/com.melvo.desktop";
  const fs::path cache = desktop.home.path() + "/cache/com.melvo.desktop";
  EXPECT_TRUE(fs::is_directory(data) && !fs::is_empty(data));
  EXPECT_TRUE(fs::is_directory(cache));
}

}  // namespace
