/*
 * Checks the permission catalogs returned by build_permission_catalogs against fixed expectations.
 * These cover which keys exist and in what order, and how many permissions and default-group
 * members each holds. They also require one allow and one deny permission per command, fix the
 * stored order of the default groups, and allow a scope only on opener's allow-default-urls. The
 * fixture builds the catalogs for each test. The helpers turn the map into its key list and a
 * command name into its permission-id spelling.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "context/permission_catalog.hpp"

namespace {

using melvo_context::build_permission_catalogs;
using melvo_context::CatalogPermission;
using melvo_context::PermissionCatalog;
using melvo_context::PermissionCatalogs;

// Keys come out in the map's own iteration order, which is what the ordering test compares.
std::vector<std::string> keys_of(const PermissionCatalogs& catalogs) {
  std::vector<std::string> keys;
  for (const auto& [key, catalog] : catalogs) keys.push_back(key);
  return keys;
}

// Permission ids spell commands with hyphens where command names use underscores, so for example
// set_app_theme becomes set-app-theme and can be compared with allow-set-app-theme.
std::string dashed(std::string text) {
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

// gtest builds a new fixture for each test, and the member is const, so no test can see changes
// made by another.
class PermissionCatalogTest : public testing::Test {
 protected:
  const PermissionCatalogs catalogs = build_permission_catalogs();
};

// core comes before every core: key because a prefix sorts first in byte order.
TEST_F(PermissionCatalogTest, TwelveCatalogsInByteOrder) {
  EXPECT_EQ(keys_of(catalogs), (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu",
                                                         "core:path", "core:resources", "core:tray", "core:webview",
                                                         "core:window", "global-shortcut", "opener"}));
}

TEST_F(PermissionCatalogTest, PermissionAndDefaultGroupCounts) {
  struct Counts {
    std::string key;
    std::size_t permissions;
    std::size_t default_members;
  };
  // Each command contributes one allow and one deny, so permission counts are even. The exception
  // is opener: its 7 are 3 commands times 2 plus allow-default-urls. core has no permissions of
  // its own, only default members.
  const std::vector<Counts> expected = {
      {"core", 0, 9},         {"core:app", 30, 8},      {"core:event", 8, 4},     {"core:image", 10, 5},
      {"core:menu", 44, 22},  {"core:path", 16, 8},     {"core:resources", 2, 1}, {"core:tray", 24, 12},
      {"core:webview", 36, 4}, {"core:window", 156, 28}, {"global-shortcut", 10, 0}, {"opener", 7, 3},
  };
  std::size_t total = 0;
  for (const Counts& c : expected) {
    const PermissionCatalog& catalog = catalogs.at(c.key);
    EXPECT_EQ(catalog.permissions.size(), c.permissions) << c.key;
    // Present in every catalog, the empty one of global-shortcut included.
    ASSERT_TRUE(catalog.default_group.has_value()) << c.key;
    EXPECT_EQ(catalog.default_group->members.size(), c.default_members) << c.key;
    total += catalog.permissions.size();
  }
  // 343 is one more than twice the 171 commands counted by the next test, the extra one being
  // allow-default-urls.
  EXPECT_EQ(total, 343u);
}

// Each catalog is checked on its own: its allow and deny command sets must be equal, and no
// command may appear twice in either set.
TEST_F(PermissionCatalogTest, EveryCommandHasExactlyItsAllowAndDenyPermission) {
  std::size_t commands = 0;
  for (const auto& [key, catalog] : catalogs) {
    std::set<std::string> allowed;
    std::set<std::string> denied;
    for (const auto& [id, permission] : catalog.permissions) {
      EXPECT_EQ(permission.permission_id, id);
      // allow-default-urls names no command, so it is skipped here and checked in the scope test.
      if (id == "allow-default-urls") continue;
      if (id.starts_with("allow-")) {
        ASSERT_EQ(permission.allowed_commands.size(), 1u) << key << " " << id;
        EXPECT_TRUE(permission.denied_commands.empty()) << key << " " << id;
        // The id must be the prefix plus the dashed command, so command app_hide must have the id
        // allow-app-hide.
        EXPECT_EQ("allow-" + dashed(permission.allowed_commands[0]), id);
        EXPECT_TRUE(allowed.insert(permission.allowed_commands[0]).second) << key << " " << id;
      } else {
        ASSERT_TRUE(id.starts_with("deny-")) << key << " " << id;
        ASSERT_EQ(permission.denied_commands.size(), 1u) << key << " " << id;
        EXPECT_TRUE(permission.allowed_commands.empty()) << key << " " << id;
        EXPECT_EQ("deny-" + dashed(permission.denied_commands[0]), id);
        EXPECT_TRUE(denied.insert(permission.denied_commands[0]).second) << key << " " << id;
      }
    }
    // Equal sets mean no command has only an allow or only a deny permission.
    EXPECT_EQ(allowed, denied) << key;
    commands += allowed.size();
  }
  EXPECT_EQ(commands, 171u);
}

// Commands are gathered in permission-id order, so trellis_version must sit between
// supports_multiple_windows and version.
TEST_F(PermissionCatalogTest, PlatformVersionQuerySortsBetweenItsNeighbours) {
  const PermissionCatalog& app = catalogs.at("core:app");
  std::vector<std::string> commands;
  for (const auto& [id, permission] : app.permissions) {
    if (id.starts_with("allow-")) commands.push_back(permission.allowed_commands[0]);
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"app_hide", "app_show", "bundle_type", "default_window_icon",
                                                "fetch_data_store_identifiers", "identifier", "name",
                                                "register_listener", "remove_data_store", "remove_listener",
                                                "set_app_theme", "set_dock_visibility", "supports_multiple_windows",
                                                "trellis_version", "version"}));
}

// Default members keep their stored order rather than a sorted one; for example, core:app lists
// allow-version before allow-name.
TEST_F(PermissionCatalogTest, DefaultGroupsInStoredOrder) {
  EXPECT_EQ(catalogs.at("core").default_group->members,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(catalogs.at("core:app").default_group->members,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-trellis-version", "allow-identifier",
                                      "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                                      "allow-supports-multiple-windows"}));
  EXPECT_EQ(catalogs.at("core:event").default_group->members,
            (std::vector<std::string>{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(catalogs.at("core:webview").default_group->members,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                                      "allow-internal-toggle-devtools"}));
  EXPECT_EQ(catalogs.at("opener").default_group->members,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  // Only the two ends of core:window's 28 members are checked.
  EXPECT_EQ(catalogs.at("core:window").default_group->members.front(), "allow-get-all-windows");
  EXPECT_EQ(catalogs.at("core:window").default_group->members.back(), "allow-internal-toggle-maximize");
}

// In core, members name other catalogs' default groups as a key plus ":default". In every other
// catalog, members are that catalog's own allow permissions.
TEST_F(PermissionCatalogTest, DefaultGroupMembersExistAndAllowOnly) {
  for (const auto& [key, catalog] : catalogs) {
    EXPECT_EQ(catalog.default_group->group_id, "default") << key;
    EXPECT_EQ(catalog.default_group->group_description, "") << key;
    for (const std::string& member : catalog.default_group->members) {
      if (key == "core") {
        ASSERT_TRUE(member.ends_with(":default")) << member;
        // Strips the 8 characters of ":default", so core:path:default gives core:path.
        const std::string target = member.substr(0, member.size() - 8);
        EXPECT_TRUE(target.starts_with("core:") && catalogs.contains(target)) << member;
      } else {
        EXPECT_TRUE(catalog.permissions.contains(member)) << key << " " << member;
        EXPECT_TRUE(member.starts_with("allow-")) << key << " " << member;
      }
    }
  }
  // These groups hold every allow permission of their catalog.
  for (const std::string key : {"core:event", "core:image", "core:menu", "core:path", "core:resources", "core:tray"}) {
    const PermissionCatalog& catalog = catalogs.at(key);
    // Members times two equals the permission count exactly when the group holds one allow per
    // command; core:menu, for example, has 22 members and 44 permissions.
    EXPECT_EQ(catalog.default_group->members.size() * 2, catalog.permissions.size()) << key;
  }
}

// The scope is a list of objects, each holding one url pattern.
TEST_F(PermissionCatalogTest, DefaultUrlsIsTheOnlyScopedPermission) {
  const CatalogPermission& urls = catalogs.at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  EXPECT_TRUE(urls.denied_commands.empty());
  ASSERT_TRUE(urls.allowed_scope.has_value());
  EXPECT_EQ(*urls.allowed_scope, (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                              {{"url", "tel:*"}},
                                                              {{"url", "http://*"}},
                                                              {{"url", "https://*"}}}));
  EXPECT_FALSE(urls.denied_scope.has_value());

  // Every other optional field is absent in every catalog and permission. allowed_scope is exempt
  // only for the urls permission, which is recognised by its address.
  for (const auto& [key, catalog] : catalogs) {
    EXPECT_TRUE(catalog.extra_groups.empty()) << key;
    EXPECT_FALSE(catalog.scope_schema.has_value()) << key;
    for (const auto& [id, permission] : catalog.permissions) {
      EXPECT_FALSE(permission.permission_description.has_value()) << key << " " << id;
      EXPECT_FALSE(permission.denied_scope.has_value()) << key << " " << id;
      EXPECT_FALSE(permission.target_platforms.has_value()) << key << " " << id;
      EXPECT_FALSE(permission.format_version.has_value()) << key << " " << id;
      if (&permission != &urls) {
        EXPECT_FALSE(permission.allowed_scope.has_value()) << key << " " << id;
      }
    }
  }
}

TEST_F(PermissionCatalogTest, TheProgramsOwnCommandsAreInNoCatalog) {
  for (const auto& [key, catalog] : catalogs) {
    for (const auto& [id, permission] : catalog.permissions) {
      // Walking both lists through pointers lets one loop cover a permission's allowed and denied
      // commands.
      for (const auto* list : {&permission.allowed_commands, &permission.denied_commands}) {
        for (const std::string& command : *list) {
          EXPECT_NE(command, "kisayollari_ayarla") << key;
          EXPECT_NE(command, "mikrofon_etiketi") << key;
        }
      }
    }
  }
}

}  // namespace
