/*
 * Turns each WebKit permission request from a view's pages into the web permissions it stands for,
 * and allows it only when every one of them is granted for the address of the top-level page. The
 * answer is given inside the signal handler, so the engine never falls back to a prompt of its
 * own.
 */
#include "trellis/gtk/permission_requests.hpp"

#include <vector>

#include "trellis/app/callback_edge.hpp"
#include "trellis/page/web_permission.hpp"

namespace trellis::detail {

namespace {

// What the request asks for; all of it must be granted.
std::vector<WebPermission> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // A display request stands for screen capture alone, even when sound is asked for with it.
    if (webkit_user_media_permission_is_for_display_device(media)) return {WebPermission::ScreenCapture};
    std::vector<WebPermission> kinds;
    if (webkit_user_media_permission_is_for_audio_device(media)) kinds.push_back(WebPermission::Microphone);
    if (webkit_user_media_permission_is_for_video_device(media)) kinds.push_back(WebPermission::Camera);
    // A media request that names no device still gets a kind, so it is never let through by an
    // empty list.
    if (kinds.empty()) kinds.push_back(WebPermission::Other);
    return kinds;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {WebPermission::MediaDeviceNames};
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {WebPermission::Notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {WebPermission::Geolocation};
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {WebPermission::PointerLock};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {WebPermission::ClipboardRead};
  return {WebPermission::Other};
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  return at_callback_edge(runtime, TRUE, [&]() -> gboolean {
    // The engine does not say which frame asks: the top-level page answers
    // for its frames, which may ask only as far as it lets them.
    const char* uri = webkit_web_view_get_uri(view);
    // With no address shown yet there is nothing to judge by, and the request is refused.
    bool granted = uri != nullptr;
    for (WebPermission kind : kinds_of(request)) {
      // Once one kind is refused the rest are not asked, since && skips the call: camera and
      // microphone with the microphone refused ends in a denial.
      granted = granted && web_permission_granted(runtime, uri, kind);
    }
    if (granted) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    // TRUE tells WebKit the request has been answered here.
    return TRUE;
  });
}

}  // namespace

void answer_permission_requests(const std::shared_ptr<Runtime>& runtime, WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), runtime.get());
}

}  // namespace trellis::detail
