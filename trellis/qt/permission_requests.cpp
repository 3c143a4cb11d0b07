/*
 * Connects a page's feature permission requests to a handler that answers each one at once,
 * without asking the user. Each feature maps to one or more WebPermission kinds, and the request
 * is granted only when web_permission_granted agrees for every kind at the origin's fully encoded
 * address.
 */
#include "trellis/qt/permission_requests.hpp"

#include <vector>

#include "trellis/app/callback_edge.hpp"
#include "trellis/page/web_permission.hpp"

namespace trellis::detail {

namespace {

// What the request asks for; all of it must be granted.
std::vector<WebPermission> kinds_of(QWebEnginePage::Feature feature) {
  // For example, MediaAudioVideoCapture needs both Microphone and Camera. Any feature not listed
  // here falls through to Other.
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return {WebPermission::Microphone};
    case QWebEnginePage::MediaVideoCapture:
      return {WebPermission::Camera};
    case QWebEnginePage::MediaAudioVideoCapture:
      return {WebPermission::Microphone, WebPermission::Camera};
    case QWebEnginePage::Notifications:
      return {WebPermission::Notifications};
    case QWebEnginePage::Geolocation:
      return {WebPermission::Geolocation};
    case QWebEnginePage::DesktopVideoCapture:
    case QWebEnginePage::DesktopAudioVideoCapture:
      return {WebPermission::ScreenCapture};
    case QWebEnginePage::MouseLock:
      return {WebPermission::PointerLock};
  }
  return {WebPermission::Other};
}

}  // namespace

void answer_permission_requests(const std::shared_ptr<Runtime>& runtime, QWebEnginePage* page) {
  std::weak_ptr<Runtime> weak = runtime;
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [weak, page](const QUrl& origin, QWebEnginePage::Feature feature) {
                     auto alive = weak.lock();
                     if (!alive) return;
                     at_callback_edge(*alive, [&] {
                       const std::string address = origin.toString(QUrl::FullyEncoded).toStdString();
                       bool granted = true;
                       for (WebPermission kind : kinds_of(feature)) {
                         // Once one kind is refused, && stops asking about the rest.
                         granted = granted && web_permission_granted(*alive, address, kind);
                       }
                       // The answer is given as if by the user, whichever way the check went.
                       page->setFeaturePermission(origin, feature,
                                                  granted ? QWebEnginePage::PermissionGrantedByUser
                                                          : QWebEnginePage::PermissionDeniedByUser);
                     });
                   });
}

}  // namespace trellis::detail
