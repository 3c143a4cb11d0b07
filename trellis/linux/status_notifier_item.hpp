#pragma once
// A tray icon as the desktop's tray hosts know it: an
// org.kde.StatusNotifierItem at /StatusNotifierItem on a connection of its
// own to the session bus, under the name
// "org.kde.StatusNotifierItem-<identifier>", with its menu at /MenuBar. It
// registers with the org.kde.StatusNotifierWatcher whenever one appears, and
// when the bus goes away (a session bus restarted) it connects again as soon
// as a bus answers at the same address.
#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>

#include "trellis/linux/dbus_menu.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/icon/icon_pixmap.hpp"

namespace trellis::detail {

struct StatusNotifierLook {
  std::string id;
  std::optional<IconPixmap> pixmap;
  bool item_is_menu = false;
};

class StatusNotifierItem {
 public:
  // Event-loop thread. Without a session bus address the item exists but is
  // on no bus, as on a desktop without a tray; with one that does not answer
  // yet it keeps trying.
  static std::unique_ptr<StatusNotifierItem> start(std::shared_ptr<Runtime> runtime, StatusNotifierLook look,
                                                   std::shared_ptr<DbusMenu> menu);
  // Leaves the bus: what is queued for it (an answer to the host) is sent
  // first.
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  [[nodiscard]] const std::string& bus_name() const noexcept { return bus_name_; }
  [[nodiscard]] bool on_bus() const noexcept { return connection_ != nullptr; }

  // For the D-Bus callbacks.
  GVariant* property(const char* name) const;
  void name_acquired();
  void watcher_appeared();
  void watcher_vanished();
  void bus_closed();
  void reconnected(GDBusConnection* connection);
  void connect_again();
  [[nodiscard]] Runtime& runtime() const noexcept { return *runtime_; }

 private:
  StatusNotifierItem(std::shared_ptr<Runtime> runtime, StatusNotifierLook look, std::shared_ptr<DbusMenu> menu);
  void register_with_watcher();
  // Puts the item and its menu on connection; false when it cannot.
  bool attach(GDBusConnection* connection);
  void detach();
  void retry_later();

  std::shared_ptr<Runtime> runtime_;
  StatusNotifierLook look_;
  std::shared_ptr<DbusMenu> menu_;
  std::string bus_name_;
  std::string address_;
  GDBusConnection* connection_ = nullptr;
  gulong closed_handler_ = 0;
  GCancellable* connecting_ = nullptr;
  guint retry_ = 0;
  guint retry_delay_ms_ = 0;
  guint registration_ = 0;
  guint owner_ = 0;
  guint watch_ = 0;
  bool name_owned_ = false;
  bool watcher_present_ = false;
};

}  // namespace trellis::detail
