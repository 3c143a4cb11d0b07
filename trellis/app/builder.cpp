/*
 * Builder's chaining setters fill one field of hooks_ each and return *this; plugins and
 * window-event listeners accumulate in order, while page_load, setup and invoke_handler keep only
 * the last one set.
 */
#include "trellis/app/builder.hpp"

namespace trellis {

bool is_reserved_plugin_name(std::string_view name) {
  return name == "core" || name.starts_with("core:");
}

Builder& Builder::plugin(Plugin plugin) {
  // "core" or any name beginning "core:" stops the build; "core-x" passes.
  if (is_reserved_plugin_name(plugin.name)) stop("valid plugin");
  hooks_.plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::register_asynchronous_uri_scheme_protocol(std::string scheme, UriSchemeHandler handler) {
  // A second registration for the same scheme replaces the first.
  hooks_.uri_schemes.insert_or_assign(std::move(scheme), std::move(handler));
  return *this;
}

Builder& Builder::on_page_load(PageLoadHandler handler) {
  hooks_.page_load = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHandler handler) {
  hooks_.setup = std::move(handler);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  hooks_.window_event_listeners.push_back(std::move(handler));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  hooks_.invoke_handler = std::move(handler);
  return *this;
}

}  // namespace trellis
