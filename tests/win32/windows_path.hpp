#pragma once
// Files of the build tree as Windows programs under Wine see them: Wine maps
// the host's root folder to drive Z:.
#include <string>

namespace melvo_windows_test {

inline std::wstring windows_path(std::string_view host_path) {
  std::wstring path = L"Z:";
  for (char c : host_path) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return path;
}

}  // namespace melvo_windows_test
