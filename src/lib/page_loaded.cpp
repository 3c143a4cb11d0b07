/*
 * Defines the page-loaded flag, starting false, and the finished-load count, starting at zero.
 */
#include "src/lib/page_loaded.hpp"

namespace melvo_lib {

std::atomic<bool> page_loaded{false};
std::atomic<std::uint64_t> finished_page_loads{0};

}  // namespace melvo_lib
