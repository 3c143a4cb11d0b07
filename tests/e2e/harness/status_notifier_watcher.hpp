#pragma once
// The test's tray host: it owns org.kde.StatusNotifierWatcher on a bus,
// records the items that register, and reads and clicks them as a desktop's
// tray would.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct TrayItemLook {
  std::string id;
  std::string title;
  std::string status;
  std::string category;
  bool item_is_menu = true;
  std::string menu_path;
  std::int32_t icon_width = 0;
  std::int32_t icon_height = 0;
  std::vector<std::uint8_t> icon_argb;  // of the first picture
  std::size_t icon_count = 0;
  std::string tooltip_title;
  std::string tooltip_text;
};

struct TrayMenuEntry {
  std::int32_t id = 0;
  std::string label;
  bool enabled = false;
  bool visible = false;
  friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

// One label from an ItemsPropertiesUpdated signal.
struct LabelChange {
  std::string sender;
  std::int32_t id = 0;
  std::string label;
};

class StatusNotifierWatcher {
 public:
  explicit StatusNotifierWatcher(const std::string& bus_address);
  ~StatusNotifierWatcher();
  StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
  StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

  // The bus name of the index-th registration, waiting up to timeout.
  std::optional<std::string> wait_for_registration(std::chrono::milliseconds timeout, std::size_t index = 0);
  [[nodiscard]] std::vector<std::string> registrations() const;

  // Calls on a registered item; each fails the test on a D-Bus error.
  TrayItemLook look(const std::string& item);
  std::vector<TrayMenuEntry> menu(const std::string& item);
  // The D-Bus error's text, or nothing when the call succeeded.
  std::optional<std::string> click(const std::string& item, std::int32_t id);
  std::optional<std::string> activate(const std::string& item);
  // Whether some connection owns that bus name now.
  bool on_bus(const std::string& name);

  std::optional<LabelChange> wait_for_label_change(std::chrono::milliseconds timeout, std::size_t index = 0);
  [[nodiscard]] std::vector<LabelChange> label_changes() const;

  struct Bus;

 private:
  void run(std::string address);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> registrations_;
  std::vector<LabelChange> label_changes_;
  Bus* bus_ = nullptr;
  bool ready_ = false;
  std::string failure_;
  std::thread thread_;

  friend struct WatcherCallbacks;
};

}  // namespace e2e
