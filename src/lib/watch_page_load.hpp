#pragma once
#include <chrono>
#include <cstdint>

#include "trellis/app/app.hpp"

namespace melvo_lib {

inline constexpr std::chrono::seconds load_watchdog_delay{20};

// The body of the load watchdog thread: one look at the page-loaded flag,
// 20 seconds after the main window was made.
void watch_page_load(const trellis::App& app);

// The same for the load that brings a lost page back: one look, 20 seconds
// after that load started, at whether any load has finished since, when
// finished_before loads had.
void watch_page_reload(const trellis::App& app, std::uint64_t finished_before);

}  // namespace melvo_lib
