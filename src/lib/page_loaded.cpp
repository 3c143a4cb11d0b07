#include "src/lib/page_loaded.hpp"

namespace melvo_lib {

std::atomic<bool> page_loaded{false};

}  // namespace melvo_lib
