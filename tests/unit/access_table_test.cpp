/*
 * Checks the command access table built from the permission catalogs and the two page addresses:
 * which page-call keys it allows, the grants each key holds and their order, that it denies and
 * scopes nothing, and that an address that cannot be compiled is reported. The fixture builds a
 * fresh table for each test. The helper works out the expected keys on its own from the catalogs
 * the table carries, so the key test does more than restate the builder.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "context/command_access_table.hpp"
#include "context/permission_catalog.hpp"

namespace {

using melvo_context::build_command_access_table;
using melvo_context::build_permission_catalogs;
using melvo_context::CommandAccessTable;
using melvo_context::CommandGrant;
using melvo_context::LocalOrigin;
using melvo_context::PermissionCatalogs;
using melvo_context::RemoteOrigin;

constexpr const char* dev_server_url = "http://127.0.0.1:5173/";
constexpr const char* front_end_url = "https://app.melvo.example/";

// Follows the default group of "core" through the catalogs it names and
// writes every command reached as a page-call key; fails the test on a
// permission that denies or scopes anything.
std::set<std::string> resolve_core_default_group(const PermissionCatalogs& catalogs) {
  std::set<std::string> keys;
  for (const std::string& reference : catalogs.at("core").default_group->members) {
    // Each member names a catalog followed by ":default". For "core:window:default" the suffix is
    // cut to give "core:window", and cutting "core:" from that leaves "window" as the plugin name.
    const std::string catalog_key = reference.substr(0, reference.size() - std::string(":default").size());
    const std::string plugin = catalog_key.substr(std::string("core:").size());
    const auto& catalog = catalogs.at(catalog_key);
    for (const std::string& member : catalog.default_group->members) {
      const auto& permission = catalog.permissions.at(member);
      EXPECT_TRUE(permission.denied_commands.empty()) << member;
      EXPECT_FALSE(permission.allowed_scope.has_value()) << member;
      for (const std::string& command : permission.allowed_commands) {
        // insert(...).second is false when the key is already present, so the same command reached
        // through two permissions fails the test.
        EXPECT_TRUE(keys.insert("plugin:" + plugin + "|" + command).second) << command;
      }
    }
  }
  return keys;
}

std::string origin_text(const CommandGrant& grant) {
  if (std::holds_alternative<LocalOrigin>(grant.page_origin)) return "local";
  // A remote grant is shown by its compiled pattern text, which is the page address followed by
  // "*".
  return std::get<RemoteOrigin>(grant.page_origin).pattern.text();
}

class AccessTableTest : public testing::Test {
 protected:
  void SetUp() override {
    auto built = build_command_access_table(build_permission_catalogs(), dev_server_url, front_end_url);
    // A fatal assertion in SetUp ends the test before its body runs, so every test below can rely
    // on the table being built.
    ASSERT_TRUE(built.has_value()) << built.error();
    table = std::move(*built);
  }
  CommandAccessTable table;
};

TEST_F(AccessTableTest, KeysAreExactlyWhatCoresDefaultGroupReaches) {
  std::set<std::string> keys;
  for (const auto& [key, grants] : table.allowed) keys.insert(key);
  // The nine plugin counts below add up to this total: 8+4+5+22+8+1+12+4+28 = 92.
  EXPECT_EQ(table.allowed.size(), 92u);
  EXPECT_EQ(keys, resolve_core_default_group(table.catalogs));

  std::map<std::string, std::size_t> per_plugin;
  // Every key starts with "plugin:", which is seven characters, so the plugin name runs from index
  // 7 up to the bar. For "plugin:app|trellis_version" this gives "app".
  for (const std::string& key : keys) ++per_plugin[key.substr(7, key.find('|') - 7)];
  EXPECT_EQ(per_plugin, (std::map<std::string, std::size_t>{{"app", 8},
                                                            {"event", 4},
                                                            {"image", 5},
                                                            {"menu", 22},
                                                            {"path", 8},
                                                            {"resources", 1},
                                                            {"tray", 12},
                                                            {"webview", 4},
                                                            {"window", 28}}));
  EXPECT_TRUE(keys.contains("plugin:app|trellis_version"));
}

TEST_F(AccessTableTest, GrantsInTheirOrder) {
  const std::vector<std::string> three = {"local", "http://127.0.0.1:5173/*", "https://app.melvo.example/*"};
  std::size_t grants = 0;
  std::map<std::string, std::size_t> per_origin;
  for (const auto& [key, list] : table.allowed) {
    // These two commands are the only keys expected to hold the three grants twice over.
    const bool twice = key == "plugin:event|listen" || key == "plugin:event|unlisten";
    std::vector<std::string> expected = three;
    if (twice) expected.insert(expected.end(), three.begin(), three.end());
    std::vector<std::string> origins;
    for (const CommandGrant& grant : list) {
      origins.push_back(origin_text(grant));
      ++per_origin[origin_text(grant)];
      ASSERT_EQ(grant.window_patterns.size(), 1u) << key;
      EXPECT_EQ(grant.window_patterns[0].text(), "main") << key;
      EXPECT_TRUE(grant.webview_patterns.empty()) << key;
      EXPECT_FALSE(grant.scope_ref.has_value()) << key;
    }
    EXPECT_EQ(origins, expected) << key;
    if (twice) {
      // The second three grants must equal the first three field for field, not just in their
      // origins.
      EXPECT_EQ(std::vector<CommandGrant>(list.begin(), list.begin() + 3),
                std::vector<CommandGrant>(list.begin() + 3, list.end()))
          << key;
    }
    grants += list.size();
  }
  // 90 keys with three grants and 2 keys with six give 270 + 12 = 282 grants. Each origin appears
  // 90 + 2 × 2 = 94 times.
  EXPECT_EQ(grants, 282u);
  EXPECT_EQ(per_origin, (std::map<std::string, std::size_t>{
                            {"local", 94}, {"http://127.0.0.1:5173/*", 94}, {"https://app.melvo.example/*", 94}}));
}

TEST_F(AccessTableTest, DeniesNothingScopesNothingAndCarriesTheCatalogs) {
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_FALSE(table.checks_own_commands);
  // The table keeps catalogs equal to a fresh build, so the key test above can read them from the
  // table.
  EXPECT_EQ(table.catalogs, build_permission_catalogs());
}

TEST(AccessTableBuild, ReportsAPatternThatDoesNotCompile) {
  // The builder adds "*" to each address before compiling it, so the error quotes that pattern.
  // The trailing "(" makes the development pattern fail, and the front-end address without a
  // scheme makes the other one fail.
  const auto bad_dev = build_command_access_table(build_permission_catalogs(), "http://127.0.0.1:5173/(", front_end_url);
  ASSERT_FALSE(bad_dev.has_value());
  EXPECT_NE(bad_dev.error().find("\"http://127.0.0.1:5173/(*\""), std::string::npos) << bad_dev.error();

  const auto bad_front = build_command_access_table(build_permission_catalogs(), dev_server_url, "app.melvo.example/");
  ASSERT_FALSE(bad_front.has_value());
  EXPECT_NE(bad_front.error().find("\"app.melvo.example/*\""), std::string::npos) << bad_front.error();
}

}  // namespace
