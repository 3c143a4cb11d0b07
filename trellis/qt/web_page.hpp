#pragma once
// The page of a window's web view: reports its loads, decides its requests
// for new windows and its navigations, brings itself back when its process
// ends, and stays quiet about its console.
#include <QWebEnginePage>

#include <memory>
#include <string>

#include "context/window_settings.hpp"
#include "trellis/app/runtime.hpp"

class QWebEngineView;

namespace trellis::detail {

class PageChannel;

class WebPage final : public QWebEnginePage {
 public:
  WebPage(std::weak_ptr<Runtime> runtime, std::string label, QWebEngineProfile* profile, QObject* parent);

  // The page's channel, which knows what its documents said they open.
  void set_channel(PageChannel* channel) { channel_ = channel; }

  // The engine's permission requests (featurePermissionRequested) are
  // answered by answer_permission_requests.

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  void on_loading_changed(const QWebEngineLoadingInfo& info);
  void on_new_window(QWebEngineNewWindowRequest& request);
  void on_process_ended();

  std::weak_ptr<Runtime> runtime_;
  std::string label_;
  PageChannel* channel_ = nullptr;
};

// A new page for window `label`'s view, with the page interface, the answers
// to its permission requests and the window's engine settings; the view shows
// it.
WebPage* make_window_page(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          QWebEngineProfile* profile, QWebEngineView* view,
                          const melvo_context::WindowSettings& settings);

}  // namespace trellis::detail
