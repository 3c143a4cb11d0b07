#pragma once
// Downloads of a web context's pages go to the user's download folder, each
// under a name that overwrites nothing.
#include <webkit2/webkit2.h>

#include <memory>

#include "trellis/runtime.hpp"

namespace trellis::detail {

void save_downloads(const std::shared_ptr<Runtime>& runtime, WebKitWebContext* context);

}  // namespace trellis::detail
