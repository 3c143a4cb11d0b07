#include "trellis/qt/web_page.hpp"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "trellis/app/callback_edge.hpp"
#include "trellis/page/new_window_gate.hpp"
#include "trellis/page/page_channel.hpp"
#include "trellis/qt/engine.hpp"
#include "trellis/qt/page_channel.hpp"
#include "trellis/qt/permission_requests.hpp"
#include "trellis/qt/window_view.hpp"
#include "trellis/page/view_can_show.hpp"

namespace trellis::detail {

namespace {

WindowState* state_of(Runtime& runtime, const std::string& label) {
  auto& windows = engine_of(runtime).windows;
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : &it->second;
}

// Asks the window's handler about a new window; a request that the page may
// not make by itself, or whose address is not a valid URL, is refused
// without asking.
NewWindowResponse ask_new_window(Runtime& runtime, const std::string& label, const QUrl& url,
                                 const NewWindowSource& source) {
  WindowState* state = state_of(runtime, label);
  if (state == nullptr || !state->new_window) return NewWindowResponse::Deny;
  if (!new_window_may_reach_handler(runtime, source)) return NewWindowResponse::Deny;
  if (!url.isValid() || url.scheme().isEmpty()) return NewWindowResponse::Deny;
  NewWindowRequest request;
  request.url = url.toString(QUrl::FullyEncoded).toStdString();
  request.scheme = url.scheme().toLower().toStdString();
  return state->new_window(request);
}

// An allowed new window: a plain window of its own.
QWebEnginePage* open_plain_window(QWebEngineProfile* profile, const QRect& geometry) {
  auto* view = new QWebEngineView();
  view->setAttribute(Qt::WA_DeleteOnClose);
  auto* page = new QWebEnginePage(profile, view);
  view->setPage(page);
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
  if (!geometry.isEmpty()) view->setGeometry(geometry);
  view->show();
  return page;
}

QColor to_colour(const melvo_context::Colour& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

void apply_engine_settings(WebPage& page, const melvo_context::WindowSettings& s) {
  QWebEngineSettings* engine = page.settings();
  // Every window.open becomes a request that the window's new-window handler
  // decides, with or without a click behind it; the engine's popup blocker
  // would drop some before the handler saw them.
  engine->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  // Addresses of other schemes (mailto:, tel:) go nowhere, as on the other
  // engines: the engine would hand clicked ones to the system's handlers.
  engine->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  engine->setAttribute(QWebEngineSettings::JavascriptEnabled, !s.scripts_disabled);
  // A voice front end plays sound as soon as it loads.
  engine->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  if (s.transparent_background) {
    page.setBackgroundColor(Qt::transparent);
  } else if (s.background_colour) {
    page.setBackgroundColor(to_colour(*s.background_colour));
  }
}

}  // namespace

WebPage* make_window_page(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          QWebEngineProfile* profile, QWebEngineView* view,
                          const melvo_context::WindowSettings& settings) {
  auto* page = new WebPage(runtime, label, profile, view);
  page->set_channel(install_page_channel(runtime, label, page));
  answer_permission_requests(runtime, page);
  apply_engine_settings(*page, settings);
  view->setPage(page);
  return page;
}

WebPage::WebPage(std::weak_ptr<Runtime> runtime, std::string label, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), runtime_(std::move(runtime)), label_(std::move(label)) {
  connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::on_loading_changed);
  connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::on_new_window);
  connect(this, &QWebEnginePage::renderProcessTerminated, this,
          [this](RenderProcessTerminationStatus, int) { on_process_ended(); });
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  // An address the view cannot show would only put the engine's error page
  // in place of the front end; a frame keeps its page the same way.
  auto runtime = runtime_.lock();
  if (!runtime) return true;
  return view_can_show(*runtime, url.toString(QUrl::FullyEncoded).toStdString());
}

void WebPage::on_loading_changed(const QWebEngineLoadingInfo& info) {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    PageLoadEvent event;
    WindowState* state = state_of(*runtime, label_);
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
      event.kind = PageLoadEvent::Kind::Started;
      event.restart = state != nullptr && restart_load_started(state->restart);
    } else {
      event.kind = PageLoadEvent::Kind::Finished;
      if (state != nullptr) restart_load_finished(state->restart);
    }
    const auto& hook = runtime->hooks.page_load;
    if (!hook) return;
    event.url = info.url().toString(QUrl::FullyEncoded).toStdString();
    hook(Window(App(runtime), label_), event);
  });
}

// The engine's process behind the page ended: the page, its calls and its
// listeners are gone, and the window would keep its last picture for good.
// The window gets a new page: a page whose process has died may start its
// next document before its injected scripts have reached the new process,
// leaving that document without the page interface; a new page never does.
void WebPage::on_process_ended() {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    forget_page_listeners(*runtime, label_);
    WindowState* state = state_of(*runtime, label_);
    if (engine_of(*runtime).closing || state == nullptr || !restart_after_process_end(state->restart)) return;
    // Not while this page is still reporting its end.
    QTimer::singleShot(0, state->view, [weak = runtime_, label = label_] {
      auto alive = weak.lock();
      if (!alive) return;
      at_callback_edge(*alive, [&] {
        WindowState* window = state_of(*alive, label);
        if (engine_of(*alive).closing || window == nullptr) return;
        WebPage* old = window->page;
        QObject::disconnect(old, nullptr, nullptr, nullptr);
        window->page = make_window_page(alive, label, old->profile(), window->view, window->settings);
        old->deleteLater();
        window->page->load(QUrl(QString::fromStdString(window->start_address)));
      });
    });
  });
}

void WebPage::on_new_window(QWebEngineNewWindowRequest& request) {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    // The engine does not name the document that asked: the user's gesture
    // lets a request through, or the program's own document saying just
    // before that it asks for this address (a frame cannot). Not opened in a
    // page here, the engine drops the new window.
    const std::string page_url = url().toString(QUrl::FullyEncoded).toStdString();
    const bool page_is_local = is_local_address(*runtime, page_url);
    const bool announced = channel_ != nullptr && channel_->take_announced_open(request.requestedUrl());
    const NewWindowSource source{page_is_local, announced ? std::string_view(page_url) : std::string_view(),
                                 request.isUserInitiated()};
    if (ask_new_window(*runtime, label_, request.requestedUrl(), source) != NewWindowResponse::Allow) return;
    request.openIn(open_plain_window(profile(), request.requestedGeometry()));
  });
}

}  // namespace trellis::detail
