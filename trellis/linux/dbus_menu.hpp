#pragma once
// A menu exported on D-Bus as com.canonical.dbusmenu, the form in which tray
// hosts read and show a StatusNotifierItem's menu. The menu's n-th item has
// the numeric id n (1 for the first); 0 is the root.
#include <gio/gio.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "trellis/runtime.hpp"
#include "trellis/menu.hpp"
#include "trellis/tray_icon.hpp"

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
  void announce_text(int item);

 private:
  DbusMenu(std::shared_ptr<Runtime> runtime, Menu menu, MenuEventHandler on_event)
      : runtime_(std::move(runtime)), menu_(std::move(menu)), on_event_(std::move(on_event)) {}

  const MenuItem* item(int id) const;

  std::shared_ptr<Runtime> runtime_;
  Menu menu_;
  MenuEventHandler on_event_;
  GDBusConnection* connection_ = nullptr;
  std::string path_;
  guint registration_ = 0;
  // The items never change place; a new text is a property change, not a
  // new layout.
  std::uint32_t revision_ = 1;
};

}  // namespace trellis::detail
