/*
 * Builds the fixed table of permission catalogs, keyed by command-group name. For each group,
 * catalog() turns a list of command names into two permissions per command, one allowing and one
 * denying it, stored by identifier. It then attaches a group named "default" whose members are
 * identifiers written out by hand. The "core" catalog has no commands; its default group only
 * lists the default groups of the other core catalogs. The opener catalog is built in two steps so
 * that a scope-only permission can be added before it is stored.
 */
#include "context/permission_catalog.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace melvo_context {

namespace {

// "set_title" gives "set-title": the identifier text of a command's permissions.
std::string permission_suffix(std::string_view command) {
  // Copies the name and swaps each underscore for a hyphen, so "set_as_app_menu" gives
  // "set-as-app-menu". Hyphens, letters and digits pass through, and a name without underscores
  // comes back unchanged.
  std::string out(command);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// Builds the permission that names exactly one allowed command; the description, scopes, platforms
// and format version keep their empty defaults.
CatalogPermission allow_permission(std::string_view command) {
  CatalogPermission permission;
  // The identifier uses the hyphenated suffix while the command list keeps the original spelling:
  // "emit_to" gives identifier "allow-emit-to" allowing command "emit_to".
  permission.permission_id = "allow-" + permission_suffix(command);
  permission.allowed_commands = {std::string(command)};
  return permission;
}

// Mirror of allow_permission: same suffix with a "deny-" prefix, and the command goes into
// denied_commands. For example, "emit_to" gives "deny-emit-to" with allowed_commands left empty.
CatalogPermission deny_permission(std::string_view command) {
  CatalogPermission permission;
  permission.permission_id = "deny-" + permission_suffix(command);
  permission.denied_commands = {std::string(command)};
  return permission;
}

// Every default group built here has the identifier "default" and no description. Members are
// copied in the given order with duplicates kept, and an empty list yields a group with no members
// rather than no group.
PermissionGroup default_group(std::initializer_list<std::string_view> members) {
  PermissionGroup group;
  group.group_id = "default";
  for (const std::string_view member : members) group.members.emplace_back(member);
  return group;
}

// Every command of the group gets its allow- and deny- permission.
PermissionCatalog catalog(std::initializer_list<std::string_view> commands, PermissionGroup group) {
  // With n distinct commands the catalog holds 2n permissions. For example, {"emit", "listen"}
  // gives allow-emit, allow-listen, deny-emit and deny-listen, held in the map's sorted key order.
  PermissionCatalog result;
  // The group is stored as given; its members are not checked against the permissions built below.
  // A member may therefore name a permission added later, as the opener's allow-default-urls is.
  result.default_group = std::move(group);
  for (const std::string_view command : commands) {
    // Iterating the braced list yields copies of the two permissions, so each copy can be moved
    // from afterwards.
    for (CatalogPermission permission : {allow_permission(command), deny_permission(command)}) {
      // The key is copied out before the permission is moved, so the map key never comes from a
      // moved-from object.
      std::string id = permission.permission_id;
      // emplace keeps the first entry for a key, so a command listed twice leaves one allow and
      // one deny permission and raises no error.
      result.permissions.emplace(std::move(id), std::move(permission));
    }
  }
  return result;
}

// Allows no command by itself: it carries the addresses the opener may open.
CatalogPermission allow_default_urls() {
  // Only the identifier and allowed_scope are filled. The identifier is not derived from a command
  // name, so catalog() never produces the same key.
  CatalogPermission permission;
  permission.permission_id = "allow-default-urls";
  permission.allowed_scope = std::vector<nlohmann::json>{
      {{"url", "mailto:*"}},
      {{"url", "tel:*"}},
      {{"url", "http://*"}},
      {{"url", "https://*"}},
  };
  return permission;
}

}  // namespace

// Builds a fresh map on every call, with no state shared between calls. Every key below is
// distinct, so each emplace here inserts.
PermissionCatalogs build_permission_catalogs() {
  PermissionCatalogs catalogs;

  // The core catalog lists no commands and so holds no permissions. Each of its nine members is
  // another catalog's key below followed by ":default", so core:path gives "core:path:default".
  catalogs.emplace("core", catalog({}, default_group({
                                           "core:path:default",
                                           "core:event:default",
                                           "core:window:default",
                                           "core:webview:default",
                                           "core:app:default",
                                           "core:image:default",
                                           "core:resources:default",
                                           "core:menu:default",
                                           "core:tray:default",
                                       })));

  // Fifteen commands give thirty permissions, but the default group allows only eight of them. The
  // other seven, among them app_hide, app_show, set_app_theme and remove_data_store, must be
  // granted by their own allow- identifiers.
  catalogs.emplace("core:app", catalog(
                                   {
                                       "app_hide",
                                       "app_show",
                                       "bundle_type",
                                       "default_window_icon",
                                       "fetch_data_store_identifiers",
                                       "identifier",
                                       "name",
                                       "register_listener",
                                       "remove_data_store",
                                       "remove_listener",
                                       "set_app_theme",
                                       "set_dock_visibility",
                                       "supports_multiple_windows",
                                       "trellis_version",
                                       "version",
                                   },
                                   default_group({
                                       "allow-version",
                                       "allow-name",
                                       "allow-trellis-version",
                                       "allow-identifier",
                                       "allow-bundle-type",
                                       "allow-register-listener",
                                       "allow-remove-listener",
                                       "allow-supports-multiple-windows",
                                   })));

  // All four commands have their allow- identifier in the default group, so the group grants the
  // whole catalog; no deny- identifier appears in it.
  catalogs.emplace("core:event", catalog({"emit", "emit_to", "listen", "unlisten"},
                                         default_group({
                                             "allow-listen",
                                             "allow-unlisten",
                                             "allow-emit",
                                             "allow-emit-to",
                                         })));

  // Five commands, all five allowed by the default group. A command added to the first list is not
  // allowed by default until its allow- identifier is added to the group as well.
  catalogs.emplace("core:image", catalog({"from_bytes", "from_path", "new", "rgba", "size"},
                                         default_group({
                                             "allow-new",
                                             "allow-from-bytes",
                                             "allow-from-path",
                                             "allow-rgba",
                                             "allow-size",
                                         })));

  // The default group lists the allow- identifiers of all 22 commands, in an order unrelated to
  // the command list. Group members keep the order written here, not the map's sorted order.
  catalogs.emplace("core:menu", catalog(
                                    {
                                        "append",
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
                                        "text",
                                    },
                                    default_group({
                                        "allow-new",
                                        "allow-append",
                                        "allow-prepend",
                                        "allow-insert",
                                        "allow-remove",
                                        "allow-remove-at",
                                        "allow-items",
                                        "allow-get",
                                        "allow-popup",
                                        "allow-create-default",
                                        "allow-set-as-app-menu",
                                        "allow-set-as-window-menu",
                                        "allow-text",
                                        "allow-set-text",
                                        "allow-is-enabled",
                                        "allow-set-enabled",
                                        "allow-set-accelerator",
                                        "allow-set-as-windows-menu-for-nsapp",
                                        "allow-set-as-help-menu-for-nsapp",
                                        "allow-is-checked",
                                        "allow-set-checked",
                                        "allow-set-icon",
                                    })));

  // All eight path commands are allowed by the default group.
  catalogs.emplace("core:path", catalog(
                                    {
                                        "basename",
                                        "dirname",
                                        "extname",
                                        "is_absolute",
                                        "join",
                                        "normalize",
                                        "resolve",
                                        "resolve_directory",
                                    },
                                    default_group({
                                        "allow-resolve-directory",
                                        "allow-resolve",
                                        "allow-normalize",
                                        "allow-join",
                                        "allow-dirname",
                                        "allow-extname",
                                        "allow-basename",
                                        "allow-is-absolute",
                                    })));

  // A single command gives the permissions allow-close and deny-close, and a group that grants
  // allow-close.
  catalogs.emplace("core:resources", catalog({"close"}, default_group({"allow-close"})));

  // Twelve commands, all twelve allowed by the default group. The suffixes follow the command
  // names exactly, so set_icon_with_as_template gives allow-set-icon-with-as-template.
  catalogs.emplace("core:tray", catalog(
                                    {
                                        "get_by_id",
                                        "new",
                                        "remove_by_id",
                                        "set_icon",
                                        "set_icon_as_template",
                                        "set_icon_with_as_template",
                                        "set_menu",
                                        "set_show_menu_on_left_click",
                                        "set_temp_dir_path",
                                        "set_title",
                                        "set_tooltip",
                                        "set_visible",
                                    },
                                    default_group({
                                        "allow-new",
                                        "allow-get-by-id",
                                        "allow-remove-by-id",
                                        "allow-set-icon",
                                        "allow-set-menu",
                                        "allow-set-tooltip",
                                        "allow-set-title",
                                        "allow-set-visible",
                                        "allow-set-temp-dir-path",
                                        "allow-set-icon-as-template",
                                        "allow-set-icon-with-as-template",
                                        "allow-set-show-menu-on-left-click",
                                    })));

  // Eighteen commands, but the default group allows only four. create_webview, print,
  // webview_close, webview_show and each set_webview_ command need explicit grants.
  catalogs.emplace("core:webview", catalog(
                                       {
                                           "clear_all_browsing_data",
                                           "create_webview",
                                           "create_webview_window",
                                           "get_all_webviews",
                                           "internal_toggle_devtools",
                                           "print",
                                           "reparent",
                                           "set_webview_auto_resize",
                                           "set_webview_background_color",
                                           "set_webview_focus",
                                           "set_webview_position",
                                           "set_webview_size",
                                           "set_webview_zoom",
                                           "webview_close",
                                           "webview_hide",
                                           "webview_position",
                                           "webview_show",
                                           "webview_size",
                                       },
                                       default_group({
                                           "allow-get-all-webviews",
                                           "allow-webview-position",
                                           "allow-webview-size",
                                           "allow-internal-toggle-devtools",
                                       })));

  // Every command gets both permissions, but the default group holds 28 allow- identifiers and
  // none for a set_ command. It also leaves out create, close, destroy, show, hide, maximize and
  // minimize, and any window command added later starts outside the default grant.
  catalogs.emplace("core:window", catalog(
                                      {
                                          "activity_name",
                                          "available_monitors",
                                          "center",
                                          "close",
                                          "create",
                                          "current_monitor",
                                          "cursor_position",
                                          "destroy",
                                          "get_all_windows",
                                          "hide",
                                          "inner_position",
                                          "inner_size",
                                          "internal_toggle_maximize",
                                          "is_always_on_top",
                                          "is_closable",
                                          "is_decorated",
                                          "is_enabled",
                                          "is_focused",
                                          "is_fullscreen",
                                          "is_maximizable",
                                          "is_maximized",
                                          "is_minimizable",
                                          "is_minimized",
                                          "is_resizable",
                                          "is_visible",
                                          "maximize",
                                          "minimize",
                                          "monitor_from_point",
                                          "outer_position",
                                          "outer_size",
                                          "primary_monitor",
                                          "request_user_attention",
                                          "scale_factor",
                                          "scene_identifier",
                                          "set_always_on_bottom",
                                          "set_always_on_top",
                                          "set_background_color",
                                          "set_badge_count",
                                          "set_badge_label",
                                          "set_closable",
                                          "set_content_protected",
                                          "set_cursor_grab",
                                          "set_cursor_icon",
                                          "set_cursor_position",
                                          "set_cursor_visible",
                                          "set_decorations",
                                          "set_effects",
                                          "set_enabled",
                                          "set_focus",
                                          "set_focusable",
                                          "set_fullscreen",
                                          "set_icon",
                                          "set_ignore_cursor_events",
                                          "set_max_size",
                                          "set_maximizable",
                                          "set_min_size",
                                          "set_minimizable",
                                          "set_overlay_icon",
                                          "set_position",
                                          "set_progress_bar",
                                          "set_resizable",
                                          "set_shadow",
                                          "set_simple_fullscreen",
                                          "set_size",
                                          "set_size_constraints",
                                          "set_skip_taskbar",
                                          "set_theme",
                                          "set_title",
                                          "set_title_bar_style",
                                          "set_visible_on_all_workspaces",
                                          "show",
                                          "start_dragging",
                                          "start_resize_dragging",
                                          "theme",
                                          "title",
                                          "toggle_maximize",
                                          "unmaximize",
                                          "unminimize",
                                      },
                                      default_group({
                                          "allow-get-all-windows",
                                          "allow-scale-factor",
                                          "allow-inner-position",
                                          "allow-outer-position",
                                          "allow-inner-size",
                                          "allow-outer-size",
                                          "allow-is-fullscreen",
                                          "allow-is-minimized",
                                          "allow-is-maximized",
                                          "allow-is-focused",
                                          "allow-is-decorated",
                                          "allow-is-resizable",
                                          "allow-is-maximizable",
                                          "allow-is-minimizable",
                                          "allow-is-closable",
                                          "allow-is-visible",
                                          "allow-is-enabled",
                                          "allow-title",
                                          "allow-current-monitor",
                                          "allow-primary-monitor",
                                          "allow-monitor-from-point",
                                          "allow-available-monitors",
                                          "allow-cursor-position",
                                          "allow-theme",
                                          "allow-is-always-on-top",
                                          "allow-activity-name",
                                          "allow-scene-identifier",
                                          "allow-internal-toggle-maximize",
                                      })));

  // Five commands give ten permissions, yet the default group is present with no members, so this
  // catalog's default grants none of them.
  catalogs.emplace("global-shortcut",
                   catalog({"is_registered", "register", "register_all", "unregister", "unregister_all"},
                           default_group({})));

  // Kept in a local first because the default group names allow-default-urls, which catalog() does
  // not make, and it must be inserted before the catalog is moved into the map. open_path gets
  // both permissions but no default allow.
  PermissionCatalog opener = catalog({"open_path", "open_url", "reveal_item_in_dir"},
                                     default_group({
                                         "allow-open-url",
                                         "allow-reveal-item-in-dir",
                                         "allow-default-urls",
                                     }));
  // No command here has the suffix default-urls, so catalog() made no entry under this key and
  // this emplace inserts.
  opener.permissions.emplace("allow-default-urls", allow_default_urls());
  // Moved only after the extra permission is in place; swapping these two lines would store the
  // catalog without allow-default-urls.
  catalogs.emplace("opener", std::move(opener));

  // Twelve catalogs: core, its nine core: subgroups, global-shortcut and opener.
  return catalogs;
}

}  // namespace melvo_context
