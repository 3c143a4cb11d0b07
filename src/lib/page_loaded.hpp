#pragma once
// Set by every finished page load, a failed one included; read once by the
// load watchdog. Nothing else is published through it.
#include <atomic>
#include <cstdint>

namespace melvo_lib {

extern std::atomic<bool> page_loaded;
// How many page loads have finished: a watch that starts later looks at
// whether it has grown.
extern std::atomic<std::uint64_t> finished_page_loads;

}  // namespace melvo_lib
