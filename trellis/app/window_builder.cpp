/*
 * Checks window settings in two places. from_settings rejects an empty label or an unusable start
 * address when the builder is made. prepare_window checks the address again when the window is
 * built, after confirming the thread and that the label is free. start_address passes an Address
 * unchanged and resolves any other kind against the front end's URL.
 */
#include "trellis/app/window_builder.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "trellis/app/runtime.hpp"
#include "trellis/app/window_build_steps.hpp"

namespace trellis {

namespace detail {

std::expected<std::string, Error> start_address(const App& app, const melvo_context::WindowSettings& settings) {
  if (settings.start_page.kind == melvo_context::StartPage::Kind::Address) return settings.start_page.text;
  auto reference = boost::urls::parse_uri_reference(settings.start_page.text);
  boost::urls::url address;
  if (reference) {
    auto resolved = boost::urls::resolve(app.settings().build.front_end_url, *reference, address);
    // A failed resolution overwrites the parsed reference with its error, so the one check below
    // reports both parse and resolve failures.
    if (!resolved) reference = resolved.error();
  }
  if (!reference) {
    return std::unexpected(Error{"invalid start page \"" + settings.start_page.text + "\": " +
                                 reference.error().message()});
  }
  return std::string(address.buffer());
}

std::expected<std::string, Error> prepare_window(const App& app, const melvo_context::WindowSettings& settings) {
  if (!app.on_loop_thread()) return std::unexpected(Error{"windows are built on the event-loop thread"});
  if (app.runtime()->window_labels.contains(settings.window_label)) {
    return std::unexpected(Error{"a window with label `" + settings.window_label + "` already exists"});
  }
  return start_address(app, settings);
}

}  // namespace detail

std::expected<WindowBuilder, Error> WindowBuilder::from_settings(App app, melvo_context::WindowSettings settings) {
  if (settings.window_label.empty()) return std::unexpected(Error{"a window needs a label"});
  // The address is computed here only to validate it. The builder keeps the settings, not the
  // resulting string.
  if (auto address = detail::start_address(app, settings); !address) return std::unexpected(address.error());
  return WindowBuilder(std::move(app), std::move(settings));
}

}  // namespace trellis
