/*
 * Checks, before Qt starts, whether any platform in platform_order can start. It reads the keys of
 * the installed platform plugins from their metadata, opens the X display for xcb, and connects to
 * the socket for keys that begin with wayland. The first platform that passes gives success. If
 * none passes, each one's reason is joined into a single Error.
 */
#include "trellis/qt/platform_reachable.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "trellis/qt/platform_order.hpp"

// Last: Xlib's macros would break Qt's headers.
#include <X11/Xlib.h>

namespace trellis::detail {

namespace {

// Plugins that declare any other IID are skipped, so only platform plugins add keys.
constexpr const char* platform_interface = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

void add_keys(const QJsonObject& meta_data, std::set<std::string>& keys) {
  if (meta_data.value("IID").toString() != QLatin1String(platform_interface)) return;
  for (const auto& key : meta_data.value("MetaData").toObject().value("Keys").toArray()) {
    // Keys are lowercased so they compare equal to platform_order's keys.
    keys.insert(key.toString().toLower().toStdString());
  }
}

// The keys of the platform plugins Qt can find, read from the plugins'
// metadata without loading them.
std::set<std::string> installed_platforms() {
  std::set<std::string> keys;
  for (const auto& plugin : QPluginLoader::staticPlugins()) add_keys(plugin.metaData(), keys);
  QStringList folders;
  for (const auto& path : QCoreApplication::libraryPaths()) folders << path + "/platforms";
  // A folder named by the environment variable is searched in addition to the library paths.
  if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) folders << own;
  for (const auto& folder : folders) {
    const QDir dir(folder);
    for (const auto& file : dir.entryList(QDir::Files)) add_keys(QPluginLoader(dir.filePath(file)).metaData(), keys);
  }
  return keys;
}

std::optional<std::string> x_display_fault() {
  // The display is closed right away, since only whether it opens matters here.
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return std::nullopt;
  }
  const char* name = std::getenv("DISPLAY");
  return std::string("cannot open display ") + (name != nullptr && *name != '\0' ? name : "(DISPLAY is not set)");
}

// Where the Wayland client library connects: WAYLAND_DISPLAY, or wayland-0,
// in the runtime folder unless it is a path.
std::optional<std::string> wayland_display_fault() {
  // A socket handed over by the compositor that started us.
  if (const char* socket = std::getenv("WAYLAND_SOCKET"); socket != nullptr && *socket != '\0') return std::nullopt;
  const char* set = std::getenv("WAYLAND_DISPLAY");
  // If the variable is unset, the name is wayland-0. If it is set but empty, the name stays empty
  // and the message reads "(empty)".
  const std::string name = set != nullptr ? set : "wayland-0";
  const std::string fault = "cannot connect to the Wayland display " + (name.empty() ? "(empty)" : name);
  std::string path = name;
  if (!name.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return fault + " (XDG_RUNTIME_DIR is not set)";
    path = std::string(runtime) + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero, which the zeroed address supplies.
  if (path.size() >= sizeof(address.sun_path)) return fault;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fault;
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  // The socket is closed at once; only whether the connect succeeded is kept.
  close(fd);
  if (connected) return std::nullopt;
  return fault;
}

// Why the platform cannot start; nothing when it may. Others than these two
// start without a server to reach.
std::optional<std::string> platform_fault(const std::string& key, const std::set<std::string>& installed) {
  if (!installed.contains(key)) return "no Qt platform plugin \"" + key + "\" is installed";
  if (key == "xcb") return x_display_fault();
  if (key.starts_with("wayland")) return wayland_display_fault();
  return std::nullopt;
}

}  // namespace

std::expected<void, Error> platform_reachable() {
  const auto order = platform_order(platform_environment());
  // This happens when QT_QPA_PLATFORM holds nothing but separators or empty keys, for example ";".
  if (order.empty()) return std::unexpected(Error{"failed to initialise Qt: QT_QPA_PLATFORM names no platform"});
  const auto installed = installed_platforms();
  std::string faults;
  for (const auto& key : order) {
    const auto fault = platform_fault(key, installed);
    // The first platform that can start ends the check.
    if (!fault) return {};
    if (!faults.empty()) faults += "; ";
    // The key is prefixed only when there are several platforms. For example, {wayland, xcb} with
    // both failing gives "wayland: …; xcb: cannot open display …".
    faults += order.size() > 1 ? key + ": " + *fault : *fault;
  }
  return std::unexpected(Error{"failed to initialise Qt: " + faults});
}

}  // namespace trellis::detail
