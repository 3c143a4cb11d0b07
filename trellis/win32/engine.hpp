#pragma once
// The Win32 backend's own objects behind the runtime: the loop's message
// window and the application's windows. Event-loop thread only.
#include <windows.h>

#include <map>
#include <string>

#include "trellis/app/runtime.hpp"
#include "trellis/app/window_builder.hpp"

namespace trellis::detail {

struct WindowState {
  HWND window = nullptr;
  melvo_context::WindowSettings settings;
  NewWindowHandler new_window;
  // The least and largest outer size the settings allow, in pixels; 0: none.
  SIZE minimum_size{};
  SIZE maximum_size{};
};

struct Engine {
  // A message-only window: other threads wake the loop through it.
  HWND loop_window = nullptr;
  std::map<std::string, WindowState, std::less<>> windows;
};

}  // namespace trellis::detail
