/*
 * Plain aggregates holding the program's compiled-in settings, filled by build_app_context. Each
 * struct's defaulted == compares every member in order, so every member type must itself be
 * equality-comparable, as boost::urls::url and nlohmann::json are. Optional members separate "not
 * given" from an empty value.
 */
#pragma once
// The program's compiled-in settings: identity, windows, switches, security,
// front-end addresses, packaging and plugin options.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/url/url.hpp>
#include <nlohmann/json.hpp>

#include "context/window_settings.hpp"

namespace melvo_context {

// Paths the local-files scope lists, kept as plain strings.
struct LocalFilesScope {
  std::vector<std::string> allowed_paths;
  friend bool operator==(const LocalFilesScope&, const LocalFilesScope&) = default;
};

struct SecuritySettings {
  // An absent policy means none was set, which is not the same as an empty policy text.
  std::optional<std::string> content_policy;
  std::optional<std::string> dev_content_policy;
  std::optional<std::map<std::string, std::string>> response_headers;
  // Extra capabilities are kept as raw JSON values.
  std::vector<nlohmann::json> extra_capabilities;
  bool policy_injection_disabled = false;
  LocalFilesScope local_files_scope;
  bool local_files_protocol = false;
  std::optional<std::string> page_isolation;
  bool freeze_prototypes = false;
  friend bool operator==(const SecuritySettings&, const SecuritySettings&) = default;
};

struct TraySettings {
  std::string icon_path;
  friend bool operator==(const TraySettings&, const TraySettings&) = default;
};

struct ApplicationSection {
  // build_app_context puts exactly one entry here, the "main" window.
  std::vector<WindowSettings> window_list;
  SecuritySettings security;
  // Left absent by build_app_context, which relies on the program making its own tray icon.
  std::optional<TraySettings> tray_settings;
  bool mac_private_interfaces = false;
  // build_app_context turns this on; the default is off.
  bool page_interface_global = false;
  bool desktop_app_id_from_identifier = false;
  friend bool operator==(const ApplicationSection&, const ApplicationSection&) = default;
};

struct BuildSection {
  std::vector<std::string> extra_watch_folders;
  // Optional, unlike front_end_url, which every BuildSection carries.
  std::optional<boost::urls::url> dev_server_url;
  std::optional<std::vector<std::string>> build_features;
  std::optional<std::string> runner_command;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_packaging_command;
  // A default-constructed url is empty until build_section fills it.
  boost::urls::url front_end_url;
  bool prune_commands = false;
  friend bool operator==(const BuildSection&, const BuildSection&) = default;
};

// Read by packaging tooling only; nothing reads it at run time.
struct PackagingSection {
  // build_app_context sets bundling on, with four icon paths.
  bool bundling_enabled = false;
  std::vector<std::string> bundle_icon_paths;
  std::optional<std::vector<std::string>> package_targets;  // absent: all of the system's
  bool updater_artefacts = false;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::vector<std::string>> extra_resources;
  std::optional<std::string> rights_notice;
  std::optional<std::string> licence;
  std::optional<std::string> licence_file;
  std::optional<std::string> category;
  std::optional<std::vector<nlohmann::json>> file_associations;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  bool use_local_tools_folder = false;
  std::optional<std::vector<std::string>> extra_executables;
  // Per-system sections; an empty object keeps the platform's defaults.
  nlohmann::json windows_installers = nlohmann::json::object();
  nlohmann::json linux_packaging = nlohmann::json::object();
  nlohmann::json macos_packaging = nlohmann::json::object();
  nlohmann::json ios_packaging = nlohmann::json::object();
  nlohmann::json android_packaging = nlohmann::json::object();
  friend bool operator==(const PackagingSection&, const PackagingSection&) = default;
};

struct AppSettings {
  std::optional<std::string> schema_reference;
  std::optional<std::string> app_name;
  std::optional<std::string> main_program_name;
  std::optional<std::string> app_version;
  // The only identity field that is not optional.
  std::string app_id;
  ApplicationSection application;
  BuildSection build;
  PackagingSection packaging;
  // Options per plugin name, as JSON; build_app_context leaves the map empty.
  std::map<std::string, nlohmann::json> plugin_options;
  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

}  // namespace melvo_context
