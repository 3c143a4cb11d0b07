#pragma once
// The platform plugins Qt tries, in its own order, for the variables it reads
// at start: their keys in lower case, without the plugins' arguments.
#include <optional>
#include <string>
#include <vector>

namespace trellis::detail {

// Each variable as the process has it; nothing when it is not set. Whether
// DISPLAY is set changes nothing in the order.
struct PlatformEnvironment {
  std::optional<std::string> qt_qpa_platform = {};
  std::optional<std::string> wayland_display = {};
  std::optional<std::string> xdg_session_type = {};
};

PlatformEnvironment platform_environment();

std::vector<std::string> platform_order(const PlatformEnvironment& environment);

}  // namespace trellis::detail
