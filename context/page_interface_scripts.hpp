#pragma once
// The page interface that every page of a top-level frame runs at its start:
// the core interface installs the global object, the shortcut and opener
// scripts attach their sub-interfaces to it. The texts are the platform's,
// compiled in from trellis/page/page_interface/.
#include <string_view>

namespace melvo_context {

extern const std::string_view core_page_interface_script;
extern const std::string_view shortcut_page_interface_script;
extern const std::string_view opener_page_interface_script;

}  // namespace melvo_context
