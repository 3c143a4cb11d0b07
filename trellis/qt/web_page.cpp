#include "trellis/qt/web_page.hpp"

#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

#include "trellis/callback_edge.hpp"
#include "trellis/new_window_gate.hpp"
#include "trellis/page_channel.hpp"
#include "trellis/qt/engine.hpp"
#include "trellis/view_can_show.hpp"

namespace trellis::detail {

namespace {

// Asks the window's handler about a new window; a request whose address is
// not a valid URL is refused without asking.
NewWindowResponse ask_new_window(Runtime& runtime, const std::string& label, const QUrl& url, bool page_is_local,
                                 bool user_gesture) {
  auto& windows = engine_of(runtime).windows;
  auto it = windows.find(label);
  if (it == windows.end() || !it->second.new_window) return NewWindowResponse::Deny;
  // The engine does not name the document that asked.
  if (!new_window_may_reach_handler(runtime, NewWindowSource{page_is_local, "", user_gesture})) {
    return NewWindowResponse::Deny;
  }
  if (!url.isValid() || url.scheme().isEmpty()) return NewWindowResponse::Deny;
  NewWindowRequest request;
  request.url = url.toString(QUrl::FullyEncoded).toStdString();
  request.scheme = url.scheme().toLower().toStdString();
  return it->second.new_window(request);
}

}  // namespace

WebPage::WebPage(std::weak_ptr<Runtime> runtime, std::string label, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), runtime_(std::move(runtime)), label_(std::move(label)) {
  connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::on_loading_changed);
  connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::on_new_window);
  // A page whose process ended is gone, and its listeners with it.
  connect(this, &QWebEnginePage::renderProcessTerminated, this, [this](RenderProcessTerminationStatus, int) {
    if (auto alive = runtime_.lock()) forget_page_listeners(*alive, label_);
  });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  // What the view cannot show as a page (mailto:, tel:, ...) is not
  // navigated to: the page the user works in stays.
  auto runtime = runtime_.lock();
  return !runtime || view_can_show(*runtime, url.toString(QUrl::FullyEncoded).toStdString());
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

void WebPage::on_loading_changed(const QWebEngineLoadingInfo& info) {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    const auto& hook = runtime->hooks.page_load;
    if (!hook) return;
    PageLoadEvent event;
    event.kind = info.status() == QWebEngineLoadingInfo::LoadStartedStatus ? PageLoadEvent::Kind::Started
                                                                           : PageLoadEvent::Kind::Finished;
    event.url = info.url().toString(QUrl::FullyEncoded).toStdString();
    hook(Window(App(runtime), label_), event);
  });
}

void WebPage::on_new_window(QWebEngineNewWindowRequest& request) {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    // Not opened in a page here, the engine drops the new window.
    const bool local = is_local_address(*runtime, url().toString(QUrl::FullyEncoded).toStdString());
    if (ask_new_window(*runtime, label_, request.requestedUrl(), local, request.isUserInitiated()) !=
        NewWindowResponse::Allow) {
      return;
    }
    // Allowed: the page gets a plain window of its own.
    auto* view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWebEnginePage(profile(), view);
    view->setPage(page);
    connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    request.openIn(page);
    if (!request.requestedGeometry().isEmpty()) view->setGeometry(request.requestedGeometry());
    view->show();
  });
}

}  // namespace trellis::detail
