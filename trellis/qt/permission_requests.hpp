#pragma once
// Answers the engine's permission requests of a page without asking the
// user, as the platform's permission rule decides.
#include <QWebEnginePage>

#include <memory>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

void answer_permission_requests(const std::shared_ptr<Runtime>& runtime, QWebEnginePage* page);

}  // namespace trellis::detail
