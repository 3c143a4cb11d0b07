// Upper-casing with the system's invariant-locale table. That table maps one
// UTF-16 unit to one, and not every Windows version maps "ı" and "ſ" to ASCII,
// so the characters whose full upper case is ASCII are expanded here first.
#include <windows.h>

#include <array>
#include <string>

#include "trellis/text/unicode_upper_case.hpp"
#include "trellis/text/utf8.hpp"

namespace trellis {

namespace {

struct Expansion {
  char32_t code_point;
  std::wstring_view upper;
};

constexpr std::array<Expansion, 10> ascii_expansions{{
    {U'\u00DF', L"SS"},
    {U'\u0131', L"I"},
    {U'\u017F', L"S"},
    {U'\uFB00', L"FF"},
    {U'\uFB01', L"FI"},
    {U'\uFB02', L"FL"},
    {U'\uFB03', L"FFI"},
    {U'\uFB04', L"FFL"},
    {U'\uFB05', L"ST"},
    {U'\uFB06', L"ST"},
}};

void append_utf16(std::wstring& out, char32_t code_point) {
  for (const Expansion& expansion : ascii_expansions) {
    if (expansion.code_point == code_point) {
      out += expansion.upper;
      return;
    }
  }
  if (code_point < 0x10000) {
    out.push_back(static_cast<wchar_t>(code_point));
    return;
  }
  const char32_t offset = code_point - 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
}

}  // namespace

std::string unicode_upper_case(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t code_point = 0;
    std::size_t length = decode_utf8(utf8, code_point);
    if (length == 0) {
      code_point = U'\uFFFD';
      length = 1;
    }
    append_utf16(wide, code_point);
    utf8.remove_prefix(length);
  }
  if (wide.empty()) return {};
  const int units = static_cast<int>(wide.size());
  std::wstring upper(wide.size(), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), units, upper.data(), units, nullptr,
                    nullptr, 0) == 0) {
    upper = wide;  // cannot happen for a buffer of the input's size
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, upper.data(), units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, upper.data(), units, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace trellis
