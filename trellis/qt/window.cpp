#include "trellis/window.hpp"

#include <QUrl>

#include "trellis/qt/engine.hpp"
#include "trellis/loop_window.hpp"
#include "trellis/qt/web_page.hpp"
#include "trellis/qt/window_view.hpp"

namespace trellis {

using detail::with_window;

std::expected<void, Error> Window::show() const {
  return with_window(app_, label_, [](detail::WindowState& w) { w.view->show(); });
}

std::expected<void, Error> Window::hide() const {
  return with_window(app_, label_, [](detail::WindowState& w) { w.view->hide(); });
}

std::expected<void, Error> Window::unminimize() const {
  return with_window(app_, label_, [](detail::WindowState& w) {
    if (w.view->isMinimized()) w.view->setWindowState(w.view->windowState() & ~Qt::WindowMinimized);
  });
}

std::expected<void, Error> Window::set_focus() const {
  return with_window(app_, label_, [](detail::WindowState& w) {
    if (!w.view->isVisible() || w.view->isMinimized() || w.view->isActiveWindow()) return;
    w.view->raise();
    w.view->activateWindow();
  });
}

std::expected<void, Error> Window::navigate(std::string url) const {
  return with_window(app_, label_, [url = std::move(url)](detail::WindowState& w) {
    w.page->load(QUrl(QString::fromStdString(url)));
  });
}

}  // namespace trellis
