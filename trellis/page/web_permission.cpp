/*
 * Grants a permission only when its kind is one of those given to the program's own pages and the
 * asking page passes the page channel's local-address test. own_page_origins lists the front end's
 * scheme, host and port, followed by one localhost origin for each served scheme.
 */
#include "trellis/page/web_permission.hpp"

#include "trellis/page/page_channel.hpp"

namespace trellis {

namespace {

bool granted_to_own_pages(WebPermission kind) {
  switch (kind) {
    case WebPermission::Microphone:
    case WebPermission::Camera:
    case WebPermission::MediaDeviceNames:
    case WebPermission::Notifications:
      return true;
    case WebPermission::Geolocation:
    case WebPermission::ScreenCapture:
    case WebPermission::PointerLock:
    case WebPermission::ClipboardRead:
    case WebPermission::Other:
      return false;
  }
  // Reached only for a value outside the listed enumerators, which is refused.
  return false;
}

}  // namespace

std::vector<std::string> own_page_origins(const detail::Runtime& runtime) {
  const auto& front_end = runtime.context.settings.build.front_end_url;
  std::string origin = std::string(front_end.scheme()) + "://" + std::string(front_end.encoded_host_and_port());
  std::vector<std::string> origins{std::move(origin)};
  // A served scheme's pages are listed under the host localhost.
  for (const auto& [scheme, handler] : runtime.hooks.uri_schemes) origins.push_back(scheme + "://localhost");
  return origins;
}

bool web_permission_granted(const detail::Runtime& runtime, std::string_view page, WebPermission kind) {
  return granted_to_own_pages(kind) && detail::is_local_address(runtime, page);
}

}  // namespace trellis
