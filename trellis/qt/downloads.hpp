#pragma once
// Downloads of a profile's pages go to the user's download folder, each
// under a name that overwrites nothing.
#include <QWebEngineProfile>

#include <memory>

#include "trellis/runtime.hpp"

namespace trellis::detail {

void save_downloads(const std::shared_ptr<Runtime>& runtime, QWebEngineProfile* profile);

}  // namespace trellis::detail
