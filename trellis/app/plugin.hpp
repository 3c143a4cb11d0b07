#pragma once
// A facility added to the application. Plugins are initialised when the
// application is built, in the order in which they were added: first each
// one's step before the toolkit starts, then, with the toolkit up, each one's
// initialisation.
#include <expected>
#include <functional>
#include <string>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"

namespace trellis {

struct Plugin {
  std::string name;
  // For what must not wait for the toolkit, which may need a display: the
  // event loop exists, but no window can be made yet.
  std::function<std::expected<void, Error>(const App&)> before_toolkit;
  std::function<std::expected<void, Error>(const App&)> initialize;
  // Runs when the application exits through an exit request.
  std::function<void(const App&)> on_exit;
};

// Names under "core" belong to the platform itself.
[[nodiscard]] bool is_reserved_plugin_name(std::string_view name);

}  // namespace trellis
