#pragma once
// Hands the runtime what it asks of GTK windows: their facts for the window
// commands and running scripts in their pages.
#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void attach_gtk_windows(Runtime& runtime);

}  // namespace trellis::detail
