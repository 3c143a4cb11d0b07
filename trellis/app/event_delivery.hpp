#pragma once
// Events for the pages: the names a page may listen for, and delivering one
// to the pages that listen for it at this moment (nothing is queued).
#include <string>
#include <string_view>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// Letters, digits and '-', '/', ':', '_'; never empty.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

// On the event-loop thread: delivers event to the pages of every window (or
// only `only_label`) that listen for it. payload_json is JSON.
void deliver_event(Runtime& runtime, const std::string& event, const std::string& payload_json,
                   const std::string* only_label = nullptr);

}  // namespace trellis::detail
