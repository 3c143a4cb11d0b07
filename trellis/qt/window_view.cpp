/*
 * Reports a window's close requests, focus changes and its destruction to the window-event
 * listeners. Qt's close is always ignored, and the close is done by hand: unless a listener
 * prevents it, the view is hidden and deleted later. Its destructor then removes the label from
 * the engine and the runtime, and exits the application when no window remains.
 */
#include "trellis/qt/window_view.hpp"

#include <QCloseEvent>

#include "trellis/app/callback_edge.hpp"
#include "trellis/qt/engine.hpp"

namespace trellis::detail {

WindowView::WindowView(std::weak_ptr<Runtime> runtime, std::string label)
    : runtime_(std::move(runtime)), label_(std::move(label)) {}

WindowView::~WindowView() {
  auto runtime = runtime_.lock();
  // During the engine's own shutdown, no event is sent and the tables are left alone.
  if (!runtime || engine_of(*runtime).closing) return;
  at_callback_edge(*runtime, [&] {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Destroyed;
    emit_window_event(event);
  });
  engine_of(*runtime).windows.erase(label_);
  runtime->window_labels.erase(label_);
  // With its last window gone the application has nothing left to show.
  if (runtime->window_labels.empty() && !runtime->halted.load()) App(runtime).exit(0);
}

void WindowView::emit_window_event(WindowEvent& event) {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  App app(runtime);
  Window window(app, label_);
  for (const auto& listener : runtime->hooks.window_event_listeners) listener(window, event);
}

void WindowView::closeEvent(QCloseEvent* close) {
  auto runtime = runtime_.lock();
  if (!runtime) return close->ignore();
  // Ignored before the listeners run, so a prevented close leaves the window open; a real close
  // goes through deleteLater and then the destructor.
  close->ignore();
  at_callback_edge(*runtime, [&] {
    WindowEvent event;
    event.kind = WindowEvent::Kind::CloseRequested;
    emit_window_event(event);
    if (event.close_prevented()) return;
    hide();
    deleteLater();
  });
}

void WindowView::changeEvent(QEvent* change) {
  QWebEngineView::changeEvent(change);
  if (change->type() != QEvent::ActivationChange) return;
  auto runtime = runtime_.lock();
  if (!runtime) return;
  at_callback_edge(*runtime, [&] {
    WindowEvent event;
    event.kind = isActiveWindow() ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused;
    emit_window_event(event);
  });
}

}  // namespace trellis::detail
