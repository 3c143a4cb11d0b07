#pragma once
// A facility added to the application. Plugins are initialised when the
// application is built, in the order in which they were added.
#include <expected>
#include <functional>
#include <string>

#include "trellis/app.hpp"
#include "trellis/error.hpp"

namespace trellis {

struct Plugin {
  std::string name;
  std::function<std::expected<void, Error>(const App&)> initialize;
  // Runs when the application exits through an exit request.
  std::function<void(const App&)> on_exit;
};

// Names under "core" belong to the platform itself.
[[nodiscard]] bool is_reserved_plugin_name(std::string_view name);

}  // namespace trellis
