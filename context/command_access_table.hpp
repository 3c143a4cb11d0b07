#pragma once
// The compiled-in decision on which of the platform's own page commands a
// page may call, from which window and which kind of page.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/permission_catalog.hpp"
#include "trellis/patterns/glob_pattern.hpp"
#include "trellis/patterns/url_pattern.hpp"

namespace melvo_context {

struct LocalOrigin {
  friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
struct RemoteOrigin {
  trellis::UrlPattern pattern;  // keeps the text it was compiled from
  friend bool operator==(const RemoteOrigin&, const RemoteOrigin&) = default;
};
using PageOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  PageOrigin page_origin;
  std::vector<trellis::GlobPattern> window_patterns;
  std::vector<trellis::GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_ref;
  friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct CommandAccessTable {
  PermissionCatalogs catalogs;
  CommandGrants allowed;
  CommandGrants denied;
  std::map<std::uint64_t, nlohmann::json> command_scopes;
  std::map<std::uint64_t, nlohmann::json> global_scopes;
  bool checks_own_commands = false;
};

// The table of the program's one access grant: pages in the window "main"
// may call the commands that the default group of the catalog "core"
// reaches, from local pages, from pages under dev_server_url and from pages
// under front_end_url (both site roots ending in "/"). Takes the catalogs
// over; fails with the reason when a pattern does not compile.
std::expected<CommandAccessTable, std::string> build_command_access_table(PermissionCatalogs catalogs,
                                                                          std::string_view dev_server_url,
                                                                          std::string_view front_end_url);

}  // namespace melvo_context
