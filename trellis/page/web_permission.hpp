#pragma once
// What a page may use without asking the user: the program's own pages get
// the microphone, the camera and desktop notifications, and every other page
// is refused everything an engine would otherwise prompt for.
#include <string>
#include <string_view>
#include <vector>

#include "trellis/app/runtime.hpp"

namespace trellis {

enum class WebPermission {
  Microphone,
  Camera,
  // The names of the capture devices, so a page can offer a choice of
  // microphone; only ever asked together with the devices themselves.
  MediaDeviceNames,
  Notifications,
  Geolocation,
  ScreenCapture,
  PointerLock,
  ClipboardRead,
  // Whatever else an engine asks about.
  Other,
};

// page is the asking page's address or origin ("http://host:port" with or
// without a path); the program's own pages are those of the page channel's
// local-page test.
[[nodiscard]] bool web_permission_granted(const detail::Runtime& runtime, std::string_view page,
                                          WebPermission kind);

// The origins of the program's own pages ("scheme://host[:port]"), for an
// engine that must be told up front which origins may show notifications.
[[nodiscard]] std::vector<std::string> own_page_origins(const detail::Runtime& runtime);

}  // namespace trellis
