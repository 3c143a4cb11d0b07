#pragma once
// Everything the platform needs to know about the program that is fixed when
// the program is built.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "context/app_settings.hpp"
#include "context/command_access_table.hpp"
#include "context/embedded_front_end_files.hpp"
#include "context/icon_image.hpp"
#include "context/package_details.hpp"

namespace melvo_context {

// Constant scripts that every page of a top-level frame runs at its start.
using PageInterfaceScripts = std::vector<std::string_view>;

struct AppContext {
  AppSettings settings;
  PackageDetails package;
  std::optional<std::vector<std::uint8_t>> application_icon;
  std::optional<IconImage> default_window_icon;
  // The program icon in every size it is drawn in, for the windows' icon
  // lists (panels, task switchers); the default window icon is one of them.
  std::vector<IconImage> window_icons;
  std::optional<IconImage> tray_image;
  CommandAccessTable access_table;
  FrontEndFiles front_end_files{EmbeddedFrontEndFiles{}};
  std::optional<PageInterfaceScripts> page_interface_scripts;
};

AppContext build_app_context(EmbeddedFrontEndFiles front_end_files);

}  // namespace melvo_context
