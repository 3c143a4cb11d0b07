/*
 * Plain settings values with their defaults in place, so a default-constructed WindowSettings has
 * an 800 by 600 size and the start page index.html. Optional members tell "not given" apart from
 * any value. The defaulted == compares every member, presence of optionals included.
 */
#pragma once
// One window entry of the settings: everything a window and its web view are
// made from. Sizes and positions are logical pixels.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace melvo_context {

// The first page: a path relative to the application's base address, or a
// full address.
struct StartPage {
  enum class Kind { RelativePath, Address };
  Kind kind = Kind::RelativePath;
  std::string text = "index.html";
  friend bool operator==(const StartPage&, const StartPage&) = default;
};

struct KeepInsideScreen {
  // A present KeepInsideScreen with margin 0 still differs from an absent one under ==.
  double margin = 0.0;
  friend bool operator==(const KeepInsideScreen&, const KeepInsideScreen&) = default;
};

enum class ColourTheme { Light, Dark };
enum class MacTitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { System, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };

struct Colour {
  // Each channel runs from 0 to 255, and a default Colour is opaque black: 0, 0, 0 with alpha 255.
  unsigned char red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Colour&, const Colour&) = default;
};

struct LogicalPosition {
  // Defaults to 0, 0, and x and y are always present together, unlike position_x and position_y
  // below.
  double x = 0.0, y = 0.0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct BackdropEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Colour> colour;
  friend bool operator==(const BackdropEffects&, const BackdropEffects&) = default;
};

struct WindowSettings {
  std::string window_label;
  bool create_at_start = true;
  StartPage start_page;
  std::optional<std::string> user_agent_text;
  bool file_drop_enabled = true;
  bool centred = false;
  // Each coordinate is optional separately, so a value can carry x without y; nothing here
  // requires both or neither.
  std::optional<double> position_x;
  std::optional<double> position_y;
  double initial_width = 800.0;
  double initial_height = 600.0;
  // Limits are optional per axis and are not checked here against the initial size or against each
  // other.
  std::optional<double> minimum_width;
  std::optional<double> minimum_height;
  std::optional<double> maximum_width;
  std::optional<double> maximum_height;
  std::optional<KeepInsideScreen> keep_inside_screen;
  bool user_resizable = true;
  bool can_maximize = true;
  bool can_minimize = true;
  bool can_close = true;
  std::optional<std::string> caption;  // absent: the platform's own title
  // starts_fullscreen and starts_maximized default to false while starts_focused and
  // starts_visible default to true, so check each flag's own default when changing them.
  bool starts_fullscreen = false;
  bool starts_focused = true;
  bool can_take_focus = true;
  bool transparent_background = false;
  bool starts_maximized = false;
  bool starts_visible = true;
  bool native_frame = true;
  bool keep_at_bottom = false;
  bool keep_on_top = false;
  bool on_all_workspaces = false;
  bool capture_protected = false;
  bool hide_from_taskbar = false;
  std::optional<std::string> native_class_name;
  std::optional<ColourTheme> colour_theme;
  // Visible by default; unlike colour_theme, this style is never absent.
  MacTitleBarStyle mac_title_bar_style = MacTitleBarStyle::Visible;
  std::optional<LogicalPosition> mac_button_offset;
  bool mac_hide_title = false;
  bool mac_accept_first_click = false;
  std::optional<std::string> mac_tab_group;
  std::optional<std::string> extra_engine_arguments;
  bool drop_shadow = true;
  std::optional<BackdropEffects> backdrop_effects;
  bool private_browsing = false;
  std::optional<std::string> owner_window;
  std::optional<std::string> proxy_address;
  bool zoom_keys = false;
  bool engine_extensions = false;
  bool secure_local_scheme = false;
  std::optional<bool> developer_tools;  // absent: the platform decides
  std::optional<Colour> background_colour;
  std::optional<BackgroundThrottling> background_throttling;
  bool scripts_disabled = false;
  bool link_preview = true;
  bool ios_hide_input_accessory = false;
  std::optional<std::string> engine_data_folder;
  // Nothing in the type limits the vector to that length.
  std::optional<std::vector<unsigned char>> mac_data_store_id;  // 16 bytes when present
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::System;
  std::optional<std::string> android_activity;
  std::optional<std::string> android_parent_activity;
  std::optional<std::string> ios_requesting_scene;
  bool form_autofill = true;

  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

}  // namespace melvo_context
