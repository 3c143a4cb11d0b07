#pragma once
#include <chrono>

#include "trellis/app.hpp"

namespace melvo_lib {

inline constexpr std::chrono::seconds load_watchdog_delay{20};

// The body of the load watchdog thread: one look at the page-loaded flag,
// 20 seconds after the main window was made.
void watch_page_load(const trellis::App& app);

}  // namespace melvo_lib
