#pragma once
// Whether one of the platforms Qt would try can start here. Qt ends the
// process when none can, so the start asks first and fails as a value.
#include <expected>

#include "trellis/app/error.hpp"

namespace trellis::detail {

std::expected<void, Error> platform_reachable();

}  // namespace trellis::detail
