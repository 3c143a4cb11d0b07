/*
 * Tests the application context built from the front-end files. It covers the single main window's
 * settings, the build addresses, the identity and package details, the icons, front-end file
 * lookups, the page interface scripts, and the stop raised when a compiled-in text does not parse.
 * Most tests read one shared context built on first use. Tests that need their own files, or that
 * compare two builds, call the builder directly. Icon pixels are checked against the PNG files in
 * the icons folder, decoded by the test helper.
 */
#include "context/app_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

#include "context/front_end_address.hpp"
#include "context/page_interface_scripts.hpp"
#include "context/parse_or_stop.hpp"
#include "icons/default_window_icon_pixels.hpp"
#include "png_file.hpp"
#include "trellis/thread/stop.hpp"

namespace {

using namespace melvo_context;

// The builder has no inputs but the front-end files, so one context serves
// every test that only reads it.
const AppContext& context() {
  // A function-local static is built once, on the first call, and kept for the rest of the run, so
  // every later test reads the same object.
  static const AppContext built = build_app_context(EmbeddedFrontEndFiles{});
  return built;
}

const WindowSettings& main_window() {
  const auto& windows = context().settings.application.window_list;
  // This is a non-fatal check, so the caller still gets a result. With an empty list, at(0) throws
  // and gtest reports the exception.
  EXPECT_EQ(windows.size(), 1u);
  return windows.at(0);
}

TEST(AppContext, HoldsExactlyOneWindowEntryMainThatThePlatformDoesNotCreate) {
  const auto& windows = context().settings.application.window_list;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].window_label, "main");
  EXPECT_FALSE(windows[0].create_at_start);
  // Near-miss labels, such as a different case, a trailing space or an empty label, must match
  // nothing, so the label is compared exactly.
  for (const std::string_view other : {"Main", "main ", "", "secondary"}) {
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [&](const WindowSettings& w) { return w.window_label == other; }),
              0)
        << other;
  }
}

TEST(AppContext, MainWindowHasItsSizesTitleAndTheSystemsFrame) {
  const auto& main = main_window();
  EXPECT_EQ(main.initial_width, 1100.0);
  EXPECT_EQ(main.initial_height, 760.0);
  EXPECT_EQ(main.minimum_width, 720.0);
  EXPECT_EQ(main.minimum_height, 520.0);
  EXPECT_FALSE(main.maximum_width.has_value());
  EXPECT_FALSE(main.maximum_height.has_value());
  EXPECT_TRUE(main.user_resizable);
  EXPECT_TRUE(main.can_maximize);
  EXPECT_TRUE(main.can_minimize);
  EXPECT_TRUE(main.can_close);
  EXPECT_TRUE(main.native_frame);
  EXPECT_TRUE(main.drop_shadow);
  EXPECT_FALSE(main.hide_from_taskbar);
  EXPECT_FALSE(main.centred);
  EXPECT_FALSE(main.position_x.has_value());
  EXPECT_FALSE(main.position_y.has_value());
  EXPECT_EQ(main.caption, "Melvo");
  EXPECT_TRUE(main.starts_visible);
  EXPECT_TRUE(main.starts_focused);
  EXPECT_FALSE(main.secure_local_scheme);  // the program's own scheme stays under "http"
  EXPECT_EQ(main.start_page, (StartPage{StartPage::Kind::RelativePath, "index.html"}));
}

TEST(AppContext, MainWindowDiffersFromTheDefaultsOnlyInLabelCreationCaptionAndSizes) {
  // This starts from a default-constructed WindowSettings and sets only seven fields. A change to
  // any other field of the main window, or to any default, makes the comparison fail.
  WindowSettings expected;
  expected.window_label = "main";
  expected.create_at_start = false;
  expected.caption = "Melvo";
  expected.initial_width = 1100.0;
  expected.initial_height = 760.0;
  expected.minimum_width = 720.0;
  expected.minimum_height = 520.0;
  EXPECT_EQ(main_window(), expected);
}

TEST(AppContext, StartPageResolvesToTheFrontEndRootFollowedByIndexHtml) {
  const auto& build = context().settings.build;
  EXPECT_EQ(build.front_end_url.buffer(), front_end_address);
  EXPECT_TRUE(build.front_end_url.scheme() == "https" || build.front_end_url.scheme() == "http");
  EXPECT_TRUE(build.front_end_url.has_authority());
  // The path must be "/" for the resolve below to give the root plus "index.html". Merging a base
  // path of "/" with the reference "index.html" drops the empty last segment and yields
  // "/index.html".
  EXPECT_EQ(build.front_end_url.encoded_path(), "/");

  boost::urls::url first_page;
  // Resolves the start page text against the front-end address into first_page. A failure comes
  // back as an error in the result, not as an exception.
  const auto resolved = boost::urls::resolve(build.front_end_url,
                                             boost::urls::url_view(main_window().start_page.text), first_page);
  ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
  EXPECT_EQ(first_page.buffer(), std::string(front_end_address) + "index.html");
}

TEST(AppContext, DevelopmentAddressIsTheLoopbackServerOnPort5173) {
  const auto& dev = context().settings.build.dev_server_url;
  ASSERT_TRUE(dev.has_value());
  EXPECT_EQ(dev->buffer(), "http://127.0.0.1:5173/");
  EXPECT_EQ(dev->scheme(), "http");
  // host_type confirms the host was parsed as an IPv4 address rather than as a name that reads the
  // same.
  EXPECT_EQ(dev->host_type(), boost::urls::host_type::ipv4);
  EXPECT_EQ(dev->host(), "127.0.0.1");
  EXPECT_EQ(dev->port_number(), 5173);
  EXPECT_EQ(dev->encoded_path(), "/");
}

TEST(AppContext, IdentitySwitchesAndOtherSettingsSections) {
  const auto& settings = context().settings;
  EXPECT_FALSE(settings.schema_reference.has_value());
  EXPECT_EQ(settings.app_name, "Melvo");
  EXPECT_FALSE(settings.main_program_name.has_value());
  EXPECT_EQ(settings.app_version, "0.1.0");
  EXPECT_EQ(settings.app_id, "com.melvo.desktop");
  EXPECT_TRUE(settings.plugin_options.empty());

  const auto& application = settings.application;
  EXPECT_FALSE(application.tray_settings.has_value());
  EXPECT_FALSE(application.mac_private_interfaces);
  EXPECT_TRUE(application.page_interface_global);
  EXPECT_FALSE(application.desktop_app_id_from_identifier);

  const auto& security = application.security;
  EXPECT_FALSE(security.content_policy.has_value());
  EXPECT_FALSE(security.dev_content_policy.has_value());
  EXPECT_FALSE(security.response_headers.has_value());
  EXPECT_TRUE(security.extra_capabilities.empty());
  EXPECT_FALSE(security.policy_injection_disabled);
  EXPECT_TRUE(security.local_files_scope.allowed_paths.empty());
  EXPECT_FALSE(security.local_files_protocol);
  EXPECT_FALSE(security.page_isolation.has_value());
  EXPECT_FALSE(security.freeze_prototypes);

  const auto& build = settings.build;
  EXPECT_TRUE(build.extra_watch_folders.empty());
  EXPECT_FALSE(build.build_features.has_value());
  EXPECT_FALSE(build.runner_command.has_value());
  EXPECT_FALSE(build.before_dev_command.has_value());
  EXPECT_FALSE(build.before_build_command.has_value());
  EXPECT_FALSE(build.before_packaging_command.has_value());
  EXPECT_FALSE(build.prune_commands);

  // As with the window, the packaging section is compared with a default one that has only
  // bundling and the four icon paths set.
  PackagingSection packaging;
  packaging.bundling_enabled = true;
  packaging.bundle_icon_paths = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};
  EXPECT_EQ(settings.packaging, packaging);
}

TEST(AppContext, PackageDetailsRepeatTheIdentity) {
  const auto& package = context().package;
  EXPECT_EQ(package.package_name, "Melvo");
  // The version is 0, 1, 0 with two empty texts after it. to_string then gives plain "0.1.0",
  // which must also equal the version in the settings.
  EXPECT_EQ(package.package_version, (SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_EQ(to_string(package.package_version), "0.1.0");
  EXPECT_EQ(to_string(package.package_version), context().settings.app_version);
  EXPECT_EQ(package.package_authors, "Melvo developers");
  EXPECT_EQ(package.package_description, "Melvo masaustu");
  EXPECT_EQ(package.package_short_name, "melvo");
}

TEST(AppContext, DefaultWindowIconIsThe32PixelProgramIconReferredToInPlace) {
  ASSERT_TRUE(context().default_window_icon.has_value());
  const IconImage& icon = *context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels at four bytes each gives 4096 bytes, matching the RGBA buffer of the decoded
  // file below.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  // Equal data pointers show that the icon views the compiled-in pixel array rather than holding
  // its own copy.
  EXPECT_EQ(icon.pixels.data(), default_window_icon_pixels);

  const auto decoded = melvo_test::decode_png(melvo_test::read_file(MELVO_ICONS_DIR "/32x32.png"));
  ASSERT_TRUE(decoded.has_value());
  ASSERT_EQ(decoded->rgba.size(), icon.pixels.size());
  EXPECT_TRUE(std::equal(icon.pixels.begin(), icon.pixels.end(), decoded->rgba.begin()));
  // The picture is not fully opaque: its corners are rounded off.
  EXPECT_EQ(icon.pixels[3], 0u);

  EXPECT_FALSE(context().application_icon.has_value());
  EXPECT_FALSE(context().tray_image.has_value());
}

TEST(AppContext, WindowIconsAreTheProgramIconInEverySizeOfItsFiles) {
  const auto& icons = context().window_icons;
  std::vector<std::uint32_t> sides;
  for (const IconImage& icon : icons) {
    sides.push_back(icon.width);
    EXPECT_EQ(icon.height, icon.width);
    // Each side is looked up as hicolor/<side>x<side>.png, so every size must have its own file
    // there with the same pixels.
    const std::string file = std::string(MELVO_ICONS_DIR "/hicolor/") + std::to_string(icon.width) + "x" +
                             std::to_string(icon.width) + ".png";
    const auto decoded = melvo_test::decode_png(melvo_test::read_file(file));
    ASSERT_TRUE(decoded.has_value()) << file;
    ASSERT_EQ(decoded->rgba.size(), icon.pixels.size()) << file;
    EXPECT_TRUE(std::equal(icon.pixels.begin(), icon.pixels.end(), decoded->rgba.begin())) << file;
  }
  // The sides must come in this order, smallest first, seven in all.
  EXPECT_EQ(sides, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(AppContext, FrontEndFilesFindNothing) {
  const FrontEndFiles& files = context().front_end_files;
  // on_application_start is called before any lookup. After that, names with or without a leading
  // slash, the empty name and a nested path must all find nothing.
  files.on_application_start();
  for (const std::string path : {"index.html", "/index.html", "", "/", "hata", "assets/app.js"}) {
    EXPECT_FALSE(files.file(path).has_value()) << path;
    EXPECT_TRUE(files.page_content_hashes(path).empty()) << path;
  }
  EXPECT_TRUE(files.file_list().empty());
}

TEST(AppContext, KeepsTheFrontEndFilesItIsGiven) {
  EmbeddedFrontEndFiles given;
  given.files["index.html"] = {'<', 'p', '>'};
  given.shared_page_hashes = {"'sha256-shared'"};
  given.page_hashes["index.html"] = {"'sha256-page'"};
  // A separate context is built here so that the shared one keeps its empty file set.
  const AppContext with_files = build_app_context(std::move(given));

  const auto content = with_files.front_end_files.file("index.html");
  ASSERT_TRUE(content.has_value());
  EXPECT_EQ(std::string(content->begin(), content->end()), "<p>");
  EXPECT_FALSE(with_files.front_end_files.file("other.html").has_value());
  EXPECT_EQ(with_files.front_end_files.file_list(), std::vector<std::string>{"index.html"});
  // A page's hashes are the shared ones followed by its own. A page with no entry of its own still
  // gets the shared ones.
  EXPECT_EQ(with_files.front_end_files.page_content_hashes("index.html"),
            (std::vector<std::string>{"'sha256-shared'", "'sha256-page'"}));
  EXPECT_EQ(with_files.front_end_files.page_content_hashes("other.html"),
            std::vector<std::string>{"'sha256-shared'"});
}

TEST(AppContext, CarriesThreePageInterfaceScriptsInOrder) {
  ASSERT_TRUE(context().page_interface_scripts.has_value());
  const auto& scripts = *context().page_interface_scripts;
  ASSERT_EQ(scripts.size(), 3u);
  // The scripts are compared position by position, so their order matters as well as their
  // content.
  const std::string_view expected[] = {core_page_interface_script, shortcut_page_interface_script,
                                       opener_page_interface_script};
  // Compared by content: a constant's address may differ between translation
  // units, so pointers would prove nothing.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(scripts[i], expected[i]) << i;
}

TEST(AppContext, BuildingTwiceGivesEqualContents) {
  const AppContext first = build_app_context(EmbeddedFrontEndFiles{});
  const AppContext second = build_app_context(EmbeddedFrontEndFiles{});
  EXPECT_EQ(first.settings, second.settings);
  EXPECT_EQ(first.settings, context().settings);
  EXPECT_EQ(first.package, second.package);
  EXPECT_EQ(first.application_icon, second.application_icon);
  ASSERT_TRUE(first.default_window_icon && second.default_window_icon);
  // Both builds refer to the same compiled-in pixels, so their data pointers are equal. The
  // remaining fields are compared one by one.
  EXPECT_EQ(first.default_window_icon->pixels.data(), second.default_window_icon->pixels.data());
  EXPECT_EQ(first.default_window_icon->pixels.size(), second.default_window_icon->pixels.size());
  EXPECT_EQ(first.default_window_icon->width, second.default_window_icon->width);
  EXPECT_EQ(first.default_window_icon->height, second.default_window_icon->height);
  EXPECT_EQ(first.tray_image.has_value(), second.tray_image.has_value());
  EXPECT_EQ(first.access_table.catalogs, second.access_table.catalogs);
  EXPECT_EQ(first.access_table.allowed, second.access_table.allowed);
  EXPECT_EQ(first.access_table.denied, second.access_table.denied);
  EXPECT_EQ(first.access_table.command_scopes, second.access_table.command_scopes);
  EXPECT_EQ(first.access_table.global_scopes, second.access_table.global_scopes);
  EXPECT_EQ(first.access_table.checks_own_commands, second.access_table.checks_own_commands);
  EXPECT_EQ(first.front_end_files.file_list(), second.front_end_files.file_list());
  EXPECT_EQ(first.page_interface_scripts, second.page_interface_scripts);
}

// A compiled-in text that does not parse stops with what failed and why.
TEST(AppContext, AnUnparsableCompiledInTextStopsNamingWhatFailed) {
  // Runs the parse and returns the message of the trellis::Stopped it throws, or "(no stop)" when
  // it returns normally. Any other exception escapes and fails the test.
  const auto stop_message = [](auto parse) -> std::string {
    try {
      parse();
    } catch (const trellis::Stopped& stopped) {
      return stopped.message;
    }
    return "(no stop)";
  };
  EXPECT_EQ(stop_message([] { url_or_stop("on yuz adresi", "https://app.melvo.example/"); }), "(no stop)");
  // Each bad text, from the empty one to a space in the host or the scheme, must stop with the
  // given name, a colon and a space, followed by a non-empty reason.
  for (const std::string_view bad : {"", "index.html", "//no-scheme.example/", "https://bad host/", "ht tp://x/"}) {
    SCOPED_TRACE(std::string(bad));
    const std::string message = stop_message([&] { url_or_stop("on yuz adresi", bad); });
    EXPECT_TRUE(message.starts_with("on yuz adresi: ")) << message;
    EXPECT_GT(message.size(), std::string_view("on yuz adresi: ").size()) << message;
  }
  // A version with only two parts stops at the missing third part. The message is the name
  // followed by the parser's reason.
  EXPECT_EQ(stop_message([] { version_or_stop("paket surumu", "0.1"); }),
            "paket surumu: expected '.' after minor version");
  EXPECT_EQ(stop_message([] { version_or_stop("paket surumu", "0.1.0"); }), "(no stop)");
}

}  // namespace
