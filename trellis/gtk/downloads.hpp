#pragma once
// Downloads of a web context's pages go to the user's download folder, each
// under a name of its own that it holds until it ends (see
// download_reservation.hpp); one that a page may not start by itself (see
// download_gate.hpp) is refused, and one that fails leaves nothing and says
// so on standard error.
#include <webkit2/webkit2.h>

#include <memory>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void save_downloads(const std::shared_ptr<Runtime>& runtime, WebKitWebContext* context);

}  // namespace trellis::detail
