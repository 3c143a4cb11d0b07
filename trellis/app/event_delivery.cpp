/*
 * Checks event names and turns one event into a script for each listening window, run through the
 * backend's run_page_script.
 */
#include "trellis/app/event_delivery.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace trellis::detail {

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

void deliver_event(Runtime& runtime, const std::string& event, const std::string& payload_json,
                   const std::string* only_label) {
  if (!runtime.run_page_script) return;
  for (auto& [label, events] : runtime.listeners) {
    if (only_label != nullptr && label != *only_label) continue;
    auto ids = events.find(event);
    // A window with no listener ids for this event, or whose label no longer names an existing
    // window, gets no script.
    if (ids == events.end() || ids->second.empty()) continue;
    if (!runtime.window_labels.contains(label)) continue;
    std::string script = "window.__TRELLIS_DELIVER__&&window.__TRELLIS_DELIVER__(";
    // Ids and event name are JSON-encoded and the payload spliced in as is: ids [3,7], event
    // "save" and payload {"a":1} give __TRELLIS_DELIVER__([3,7],"save",{"a":1}).
    script += nlohmann::json(ids->second).dump() + "," + nlohmann::json(event).dump() + "," + payload_json + ")";
    runtime.run_page_script(label, script);
  }
}

}  // namespace trellis::detail
