/*
 * Plain value types for the catalogs. A catalog holds an optional default group, its permissions
 * and further groups each keyed by identifier, and an optional scope schema. Every type compares
 * member by member through its defaulted ==, so presence of each optional counts.
 */
#pragma once
// The permission catalogs of the platform's command groups: reference data
// that the context carries beside the command access table.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace melvo_context {

struct PermissionGroup {
  std::string group_id;
  std::string group_description;
  std::vector<std::string> members;
  friend bool operator==(const PermissionGroup&, const PermissionGroup&) = default;
};

struct CatalogPermission {
  std::string permission_id;
  std::optional<std::string> permission_description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  // Scope entries are free-form JSON values; in build_permission_catalogs only allow-default-urls
  // sets allowed_scope.
  std::optional<std::vector<nlohmann::json>> allowed_scope;
  std::optional<std::vector<nlohmann::json>> denied_scope;
  std::optional<std::vector<std::string>> target_platforms;
  std::optional<unsigned> format_version;
  friend bool operator==(const CatalogPermission&, const CatalogPermission&) = default;
};

struct PermissionCatalog {
  std::optional<PermissionGroup> default_group;
  std::map<std::string, CatalogPermission> permissions;
  std::map<std::string, PermissionGroup> extra_groups;
  std::optional<nlohmann::json> scope_schema;
  friend bool operator==(const PermissionCatalog&, const PermissionCatalog&) = default;
};

using PermissionCatalogs = std::map<std::string, PermissionCatalog>;

// Returns a newly built map on each call.
PermissionCatalogs build_permission_catalogs();

}  // namespace melvo_context
