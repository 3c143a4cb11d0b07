/*
 * Opens a URL or path with whatever handler the shell has for it, through ShellExecuteW's open
 * verb, and reports a failure with the system's error text.
 */
#include "trellis/opener/opener.hpp"

#include <windows.h>

#include <shellapi.h>

#include "trellis/win32/system_error.hpp"
#include "trellis/win32/wide_text.hpp"

namespace trellis {

Opener system_opener() {
  return Opener([](const std::string& url) -> std::expected<void, Error> {
    // The shell takes UTF-16, so the UTF-8 text is widened first.
    const std::wstring address = detail::to_wide(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values above 32 mean the handler was started.
    if (result <= 32) return std::unexpected(Error{"cannot open " + url + ": " + detail::system_error_message(GetLastError())});
    return {};
  });
}

}  // namespace trellis
