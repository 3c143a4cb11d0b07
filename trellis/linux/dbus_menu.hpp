#pragma once
// A menu exported on D-Bus as com.canonical.dbusmenu, the form in which tray
// hosts read and show a StatusNotifierItem's menu. The menu's n-th item has
// the numeric id n (1 for the first); 0 is the root.
#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "trellis/app/runtime.hpp"
#include "trellis/tray/menu.hpp"
#include "trellis/tray/tray_icon.hpp"

namespace trellis::detail {

class DbusMenu : public std::enable_shared_from_this<DbusMenu> {
 public:
  // Event-loop thread. Text changes of the items are announced once the menu
  // is exported.
  static std::shared_ptr<DbusMenu> create(std::shared_ptr<Runtime> runtime, Menu menu, MenuEventHandler on_event);
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  // Event-loop thread; on one connection at a time.
  std::expected<void, std::string> export_on(GDBusConnection* connection, const std::string& path);
  // Takes the menu off its connection, so that it can go on another.
  void withdraw();

  // For the D-Bus callbacks.
  void handle_call(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* property(const char* name) const;
  // A change goes out at once; further changes within the moment after a
  // signal go out together at its end, each item with its last text, so that
  // a page that changes a text many times in a row does not flood the bus.
  void announce_text(int item);

 private:
  DbusMenu(std::shared_ptr<Runtime> runtime, Menu menu, MenuEventHandler on_event)
      : runtime_(std::move(runtime)), menu_(std::move(menu)), on_event_(std::move(on_event)) {}

  const MenuItem* item(int id) const;
  // Sends the texts that changed since the host last heard of them, if any.
  bool send_changes();

  std::shared_ptr<Runtime> runtime_;
  Menu menu_;
  MenuEventHandler on_event_;
  GDBusConnection* connection_ = nullptr;
  std::string path_;
  guint registration_ = 0;
  // The items never change place; a new text is a property change, not a
  // new layout.
  std::uint32_t revision_ = 1;
  std::set<int> changed_;                 // ids whose text may differ from what was announced
  std::map<int, std::string> announced_;  // each item's label as the host last had it
  guint quiet_ = 0;                       // the moment after a signal, while changes wait
};

}  // namespace trellis::detail
