/*
 * Assembles the compile-time AppContext from fixed constants: the settings sections, package
 * details, the command access table, icons, the front-end files and the page interface scripts.
 * Values that need parsing go through url_or_stop, version_or_stop or trellis::stop with a label,
 * so a bad constant is reported rather than returned as an error.
 */
#include "context/app_context.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "context/front_end_address.hpp"
#include "context/page_interface_scripts.hpp"
#include "context/parse_or_stop.hpp"
#include "icons/default_window_icon_pixels.hpp"
#include "icons/program_icon_images.hpp"
#include "trellis/thread/stop.hpp"

namespace melvo_context {
namespace {

// product_name serves as app name, window caption and package name alike.
constexpr std::string_view product_name = "Melvo";
constexpr std::string_view version_text = "0.1.0";
constexpr std::string_view identifier = "com.melvo.desktop";
// Ends in "/", as build_command_access_table expects of the site roots it turns into patterns.
constexpr std::string_view dev_server_address = "http://127.0.0.1:5173/";

// The label "main" must match the window pattern compiled in build_command_access_table; with
// another label the window's pages would pass no grant.
WindowSettings main_window() {
  WindowSettings window;
  window.window_label = "main";
  // setup_app creates it, with the program's own new-window handler.
  window.create_at_start = false;
  // Equal to the default, written all the same: resolved against the front end.
  window.start_page = StartPage{StartPage::Kind::RelativePath, "index.html"};
  // Width and height are starting sizes; the minimums bound later resizing.
  window.initial_width = 1100.0;
  window.initial_height = 760.0;
  window.minimum_width = 720.0;
  window.minimum_height = 520.0;
  window.caption = std::string(product_name);
  return window;
}

ApplicationSection application_section() {
  ApplicationSection application;
  application.window_list.push_back(main_window());
  // Default security settings: no policies, headers or extra capabilities.
  application.security = SecuritySettings{};
  application.tray_settings = std::nullopt;  // setup_app makes the program's own tray icon
  application.mac_private_interfaces = false;
  application.page_interface_global = true;
  application.desktop_app_id_from_identifier = false;
  return application;
}

BuildSection build_section() {
  BuildSection build;
  // Each URL text is parsed here, and the parsed URL fills the section.
  build.dev_server_url = url_or_stop("gelistirme sunucusu adresi", dev_server_address);
  build.front_end_url = url_or_stop("on yuz adresi", front_end_address);
  return build;
}

PackagingSection packaging_section() {
  PackagingSection packaging;
  packaging.bundling_enabled = true;
  // Paths to the bundle icons, listed for the packaging section only.
  packaging.bundle_icon_paths = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
  return packaging;
}

}  // namespace

// The front-end files are taken by value and moved into the FrontEndFiles wrapper.
AppContext build_app_context(EmbeddedFrontEndFiles front_end_files) {
  AppSettings settings;
  settings.app_name = std::string(product_name);
  settings.app_version = std::string(version_text);
  settings.app_id = std::string(identifier);
  settings.application = application_section();
  settings.build = build_section();
  settings.packaging = packaging_section();
  // No plugin gets options from the settings: plugin_options stays empty.

  FrontEndFiles files(std::move(front_end_files));

  PackageDetails package;
  package.package_name = std::string(product_name);
  package.package_version = version_or_stop("paket surumu", version_text);
  package.package_authors = "Melvo developers";
  package.package_description = "Melvo masaustu";
  package.package_short_name = "melvo";

  // The catalogs travel with the table; the table itself is the program's one
  // access grant, resolved.
  auto access_table = build_command_access_table(build_permission_catalogs(), dev_server_address, front_end_address);
  // The move from *access_table below relies on this call not returning on failure.
  if (!access_table) trellis::stop("komut erisim tablosu", access_table.error());

  // Designated initializers must follow AppContext's member order. The application icon and tray
  // image are left empty, and window_icons copies the program_icon_images range.
  return AppContext{
      .settings = std::move(settings),
      .package = std::move(package),
      .application_icon = std::nullopt,
      .default_window_icon =
          IconImage{
              .pixels = std::span<const std::uint8_t>(default_window_icon_pixels),
              .width = default_window_icon_side,
              .height = default_window_icon_side,
          },
      .window_icons = std::vector<IconImage>(program_icon_images.begin(), program_icon_images.end()),
      .tray_image = std::nullopt,
      .access_table = std::move(*access_table),
      .front_end_files = std::move(files),
      .page_interface_scripts =
          PageInterfaceScripts{core_page_interface_script, shortcut_page_interface_script,
                               opener_page_interface_script},
  };
}

}  // namespace melvo_context
