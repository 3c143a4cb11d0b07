#include "trellis/app/window.hpp"

#include <QGuiApplication>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>

#include "trellis/qt/engine.hpp"
#include "trellis/app/loop_window.hpp"
#include "trellis/qt/web_page.hpp"
#include "trellis/qt/window_view.hpp"

// After Qt: Xlib's macros would change Qt's headers.
#include <X11/Xlib.h>

namespace trellis {

using detail::with_window;

namespace {

// Qt asks for the focus with the time of the last event it has seen, which a
// window manager that guards against focus stealing weighs against the window
// in front and may refuse. Bringing the window back is the user's own doing
// (a second start, the tray, a notification): ask as a pager does, which
// window managers honour.
void ask_window_manager_to_activate(QWidget& view) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<::Window>(view.winId());
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: the user's request
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace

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
    // Not skipped when Qt takes the window for the active one: Qt learns of
    // another window in front only when it has read that event, and a
    // window manager asked to activate the active window changes nothing.
    if (!w.view->isVisible() || w.view->isMinimized()) return;
    w.view->raise();
    w.view->activateWindow();
    ask_window_manager_to_activate(*w.view);
  });
}

std::expected<void, Error> Window::navigate(std::string url) const {
  return with_window(app_, label_, [url = std::move(url)](detail::WindowState& w) {
    w.page->load(QUrl(QString::fromStdString(url)));
  });
}

}  // namespace trellis
