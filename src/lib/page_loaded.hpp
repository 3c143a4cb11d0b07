#pragma once
// Set by every finished page load, a failed one included; read once by the
// load watchdog. Nothing else is published through it.
#include <atomic>

namespace melvo_lib {

extern std::atomic<bool> page_loaded;

}  // namespace melvo_lib
