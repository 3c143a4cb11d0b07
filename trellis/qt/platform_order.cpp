#include "trellis/qt/platform_order.hpp"

#include <cstdlib>
#include <string_view>

namespace trellis::detail {

namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Qt matches plugin keys without regard to case; the part after ':' is the
// plugin's own arguments.
std::string plugin_key(std::string_view entry) {
  std::string key(entry.substr(0, entry.find(':')));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace

PlatformEnvironment platform_environment() {
  return {variable("QT_QPA_PLATFORM"), variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE")};
}

std::vector<std::string> platform_order(const PlatformEnvironment& environment) {
  std::vector<std::string> order;
  if (environment.qt_qpa_platform && !environment.qt_qpa_platform->empty()) {
    // A list the user chose, tried in turn; Qt passes over empty entries.
    std::string_view rest = *environment.qt_qpa_platform;
    while (true) {
      const auto end = rest.find(';');
      if (auto key = plugin_key(rest.substr(0, end)); !key.empty()) order.push_back(std::move(key));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    return order;
  }
  // Debian builds Qt with xcb as its platform; a Wayland session, or a set
  // WAYLAND_DISPLAY even when empty, puts wayland before it.
  order.push_back("xcb");
  if (environment.wayland_display || environment.xdg_session_type == "wayland") {
    order.insert(order.begin(), "wayland");
  }
  return order;
}

}  // namespace trellis::detail
