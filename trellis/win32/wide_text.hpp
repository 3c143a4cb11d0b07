#pragma once
// UTF-8 and the system's UTF-16, both ways. Ill-formed input becomes U+FFFD.
#include <string>
#include <string_view>

namespace trellis::detail {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace trellis::detail
