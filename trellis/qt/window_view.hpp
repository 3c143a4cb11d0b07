#pragma once
// A window of the application: a top-level web view that reports its close
// requests and focus changes to the window-event listeners.
#include <QWebEngineView>

#include <memory>
#include <string>

#include "trellis/app/runtime.hpp"
#include "trellis/app/window_event.hpp"

namespace trellis::detail {

class WindowView final : public QWebEngineView {
 public:
  WindowView(std::weak_ptr<Runtime> runtime, std::string label);
  ~WindowView() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void emit_window_event(WindowEvent& event);

  std::weak_ptr<Runtime> runtime_;
  std::string label_;
};

}  // namespace trellis::detail
