#pragma once
// The page of a window's web view: reports its loads, decides its requests
// for new windows and its navigations, brings itself back when its process
// ends, and stays quiet about its console.
#include <QWebEnginePage>

#include <memory>
#include <string>

#include "trellis/runtime.hpp"

namespace trellis::detail {

class WebPage final : public QWebEnginePage {
 public:
  WebPage(std::weak_ptr<Runtime> runtime, std::string label, QWebEngineProfile* profile, QObject* parent);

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
};

}  // namespace trellis::detail
