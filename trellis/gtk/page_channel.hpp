#pragma once
// The page channel of one window's pages: the page interface scripts, the
// calls that pages make (checked against the command access table and the
// page-channel key), and the events the program sends them.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "trellis/gtk/runtime.hpp"

namespace trellis::detail {

// A fresh random key for this run; only the injected script knows it.
std::string make_page_channel_key();

// Adds the page interface to the pages of window `label` and starts taking
// their calls.
void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          WebKitUserContentManager* content);

// A new document replaced the window's page: its listeners and its calls
// that were never answered go with it.
void page_channel_page_changed(Runtime& runtime, const std::string& label);

// On the event-loop thread: delivers event to the pages of every window (or
// only `only_label`) that listen for it.
void deliver_event(Runtime& runtime, const std::string& event, const std::string& payload_json,
                   const std::string* only_label = nullptr);

[[nodiscard]] bool is_valid_event_name(std::string_view name);

}  // namespace trellis::detail
