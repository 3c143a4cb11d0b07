/*
 * Turns a Win32 error code into readable UTF-8 text: the system's description, stripped of its
 * trailing line break, then the code, so code 5 ends in " (os error 5)".
 */
#include "trellis/win32/system_error.hpp"

#include <windows.h>

#include "trellis/win32/wide_text.hpp"

namespace trellis::detail {

std::string system_error_message(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD units =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A zero count means FormatMessageW found no text, which leads to "Unknown error" below.
  std::wstring description = units == 0 ? std::wstring() : std::wstring(text, units);
  // The buffer was allocated by the system, so it is released with LocalFree.
  if (text != nullptr) LocalFree(text);
  // The system ends its descriptions with a line break.
  while (!description.empty() && (description.back() == L'\n' || description.back() == L'\r')) description.pop_back();
  if (description.empty()) description = L"Unknown error";
  return to_utf8(description) + " (os error " + std::to_string(code) + ")";
}

}  // namespace trellis::detail
