#pragma once
// Whether a web view can show a navigation's address as a page. Other
// schemes (mailto:, tel:, and the like) would only put the engine's own
// "can't be shown" page in place of the one the user is working in.
#include <string_view>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// Web pages (http, https), pages the engine makes from data (data:, blob:),
// the empty pages (about:blank, about:srcdoc) and the schemes the program
// serves itself. An address without a scheme is not shown.
[[nodiscard]] bool view_can_show(const Runtime& runtime, std::string_view url);

}  // namespace trellis::detail
