#pragma once
// A system error code as the facilities report it: the system's own
// description, then " (os error <code>)".
#include <string>

namespace trellis::detail {

std::string system_error_message(unsigned long code);

}  // namespace trellis::detail
