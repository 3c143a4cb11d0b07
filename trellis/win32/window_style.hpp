#pragma once
// The system's window styles for one window entry of the settings, as far as
// its fields mean something on Win32.
#include <windows.h>

#include "context/window_settings.hpp"

namespace trellis::detail {

struct WindowStyle {
  DWORD style = 0;
  DWORD ex_style = 0;
  int show_command = SW_HIDE;  // for the first ShowWindow; SW_HIDE: not shown
};

WindowStyle window_style(const melvo_context::WindowSettings& settings);

// Logical pixels to the system's pixels at dpi.
int to_pixels(double logical, UINT dpi);

}  // namespace trellis::detail
