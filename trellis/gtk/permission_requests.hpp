#pragma once
// Answers the engine's permission requests of a web view's pages without
// asking the user, as the platform's permission rule decides.
#include <webkit2/webkit2.h>

#include <memory>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void answer_permission_requests(const std::shared_ptr<Runtime>& runtime, WebKitWebView* view);

}  // namespace trellis::detail
