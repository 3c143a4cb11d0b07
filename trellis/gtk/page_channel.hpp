#pragma once
// The page channel of one window's pages on WebKit: the page interface
// scripts, the script message handler with a reply that carries the pages'
// calls, and the window's calls that are never answered.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "trellis/gtk/engine.hpp"

namespace trellis::detail {

// Adds the page interface to the pages of window `label` and starts taking
// their calls.
void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          WebKitUserContentManager* content);

// A new document replaced the window's page: its listeners and its calls
// that were never answered go with it.
void page_channel_page_changed(Runtime& runtime, const std::string& label);

}  // namespace trellis::detail
