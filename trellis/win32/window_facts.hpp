#pragma once
// Tells the runtime what the platform's window commands ask of a Win32
// window. There is no page to run scripts in.
#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void attach_win32_windows(Runtime& runtime);

}  // namespace trellis::detail
