/*
 * Builds the program's fixed command access table. Three grants, for local pages, for pages under
 * the dev server and for pages under the front end, each limited to the window "main", are
 * attached to every command key "plugin:<plugin>|<command>" listed in granted_commands. The denied
 * list and scope maps stay empty. Any pattern that fails to compile ends the build with its error
 * text.
 */
#include "context/command_access_table.hpp"

#include <initializer_list>
#include <utility>

namespace melvo_context {

namespace {

// Views of string literals; an initializer_list at namespace scope keeps its array for the whole
// program.
struct PluginCommands {
  std::string_view plugin;
  std::initializer_list<std::string_view> commands;
};

// The commands that the default group of "core" reaches, by plugin.
const std::initializer_list<PluginCommands> granted_commands = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "trellis_version", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
      "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
      "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
      "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

// The grant lists of these keys name the grant twice; both copies are kept,
// as the resolved grant has them.
bool is_listed_twice(std::string_view key) {
  // These two keys end up with six grants, the three copied twice.
  return key == "plugin:event|listen" || key == "plugin:event|unlisten";
}

}  // namespace

std::expected<CommandAccessTable, std::string> build_command_access_table(PermissionCatalogs catalogs,
                                                                          std::string_view dev_server_url,
                                                                          std::string_view front_end_url) {
  // Each compile failure is returned as its error text, before any part of the table is built.
  const auto window = trellis::GlobPattern::compile("main");
  if (!window) return std::unexpected(window.error());
  const auto dev_server = trellis::UrlPattern::compile(std::string(dev_server_url) + "*");
  if (!dev_server) return std::unexpected(dev_server.error());
  const auto front_end = trellis::UrlPattern::compile(std::string(front_end_url) + "*");
  if (!front_end) return std::unexpected(front_end.error());

  // webview_patterns stays empty and scope_ref unset, so the window pattern alone picks the
  // caller's window.
  const auto grant = [&](PageOrigin origin) {
    CommandGrant result;
    result.page_origin = std::move(origin);
    result.window_patterns = {*window};
    return result;
  };
  // decide_command_access returns grants in this order: local, dev server, front end.
  const std::vector<CommandGrant> grants = {
      grant(LocalOrigin{}),
      grant(RemoteOrigin{*dev_server}),
      grant(RemoteOrigin{*front_end}),
  };

  CommandAccessTable table;
  table.catalogs = std::move(catalogs);
  for (const PluginCommands& plugin : granted_commands) {
    for (const std::string_view command : plugin.commands) {
      // For example, "plugin:event|emit".
      std::string key = "plugin:" + std::string(plugin.plugin) + "|" + std::string(command);
      std::vector<CommandGrant> list = grants;
      if (is_listed_twice(key)) list.insert(list.end(), grants.begin(), grants.end());
      // insert_or_assign would replace, not merge, an earlier list under the same key.
      table.allowed.insert_or_assign(std::move(key), std::move(list));
    }
  }
  // With own commands unchecked, own_command_allowed lets local callers through.
  table.checks_own_commands = false;
  return table;
}

}  // namespace melvo_context
