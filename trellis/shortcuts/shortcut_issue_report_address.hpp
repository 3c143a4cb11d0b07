#pragma once
// Where the unrecognised-key message asks users to report a key the
// shortcut parse should know.
#include <string_view>

namespace trellis {

inline constexpr std::string_view shortcut_issue_report_address = "https://issues.melvo.example/desktop";

}  // namespace trellis
