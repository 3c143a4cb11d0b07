/*
 * Builds a window from its settings. prepare_window runs first, and its error is returned before
 * any profile, view or page is made. Next come the profile, a WindowView and its WebPage, and only
 * then the window's entry in the engine's window table and its label in the runtime. The view then
 * takes its flags, title, sizes, placement, drops, zoom keys and the program icon from the
 * settings. The start address is loaded before the view is first shown.
 */
#include "trellis/app/window_builder.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>

#include "trellis/qt/engine.hpp"
#include "trellis/qt/web_page.hpp"
#include "trellis/qt/web_profile.hpp"
#include "trellis/qt/window_view.hpp"
#include "trellis/app/window_build_steps.hpp"

namespace trellis {

namespace {

using detail::WindowState;
using melvo_context::WindowSettings;

// Truncates toward zero: 799.9 logical units become 799.
int to_pixels(double logical) { return static_cast<int>(logical); }

Qt::WindowFlags window_flags(const WindowSettings& s) {
  Qt::WindowFlags flags = Qt::Window;
  if (!s.native_frame) flags |= Qt::FramelessWindowHint;
  // The window manager offers only the actions the settings allow.
  if (!(s.can_maximize && s.can_minimize && s.can_close)) {
    // Once any action is disallowed, the window switches to customised hints, so only the title,
    // the system menu and the buttons added below are offered; with all three allowed, Qt's
    // default buttons stay.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (s.can_maximize) flags |= Qt::WindowMaximizeButtonHint;
    if (s.can_minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (s.can_close) flags |= Qt::WindowCloseButtonHint;
  }
  if (s.keep_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (s.keep_at_bottom) flags |= Qt::WindowStaysOnBottomHint;
  if (!s.can_take_focus) flags |= Qt::WindowDoesNotAcceptFocus;
  return flags;
}

// The program icon in each of its sizes, for the window manager to choose.
QIcon window_icon(const std::vector<melvo_context::IconImage>& icons) {
  QIcon icon;
  for (const auto& image : icons) {
    // An image is skipped when it is empty or when its byte count is not width times height times
    // four; a 16 by 16 image needs exactly 1024 bytes.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4) {
      continue;
    }
    // The constant pixels are straight-alpha RGBA; the pixmap takes a copy.
    const QImage picture(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                         static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
    icon.addPixmap(QPixmap::fromImage(picture));
  }
  // With no usable image the icon is null, and build then leaves the window's icon unset.
  return icon;
}

void apply_window_settings(detail::WindowView& view, const WindowSettings& s, const App& app) {
  view.setWindowFlags(window_flags(s));
  // The window's own caption wins, then the application name, then an empty title.
  view.setWindowTitle(QString::fromStdString(s.caption ? *s.caption : app.settings().app_name.value_or("")));
  view.resize(to_pixels(s.initial_width), to_pixels(s.initial_height));
  // A missing side of a minimum defaults to 0 and of a maximum to Qt's largest widget size, so
  // giving one bound leaves the other side free.
  if (s.minimum_width || s.minimum_height) {
    view.setMinimumSize(to_pixels(s.minimum_width.value_or(0)), to_pixels(s.minimum_height.value_or(0)));
  }
  if (s.maximum_width || s.maximum_height) {
    view.setMaximumSize(to_pixels(s.maximum_width.value_or(QWIDGETSIZE_MAX)),
                        to_pixels(s.maximum_height.value_or(QWIDGETSIZE_MAX)));
  }
  // This runs after the resize and the bounds, so the window is pinned at the size it has at this
  // point.
  if (!s.user_resizable) view.setFixedSize(view.size());
  if (!s.starts_focused) view.setAttribute(Qt::WA_ShowWithoutActivating);
  if (s.centred) {
    // The window is centred on the primary screen's available area; with no primary screen it
    // stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = view.frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      view.move(frame.topLeft());
    }
  }
  // A position given on both axes comes after centring and so overrides it.
  if (s.position_x && s.position_y) view.move(to_pixels(*s.position_x), to_pixels(*s.position_y));
  if (s.transparent_background) view.setAttribute(Qt::WA_TranslucentBackground);
  view.setAcceptDrops(s.file_drop_enabled);
  if (s.zoom_keys) {
    // Each shortcut is a child of the view and sets the view's zoom to the given function of the
    // current factor.
    auto zoom = [&view](QKeySequence keys, auto change) {
      QObject::connect(new QShortcut(keys, &view), &QShortcut::activated, &view, [&view, change] {
        view.setZoomFactor(change(view.zoomFactor()));
      });
    };
    // Both Ctrl+Plus and Ctrl+Equal zoom in by 0.1.
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Plus), [](double f) { return f + 0.1; });
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Equal), [](double f) { return f + 0.1; });
    // Zooming out stops once the factor is 0.35 or less: from 1.0, seven presses reach about 0.3,
    // and an eighth changes nothing.
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Minus), [](double f) { return f > 0.35 ? f - 0.1 : f; });
    zoom(QKeySequence(Qt::CTRL | Qt::Key_0), [](double) { return 1.0; });
  }
}

}  // namespace

std::expected<Window, Error> WindowBuilder::build() && {
  auto runtime = app_.runtime();
  const std::string label = settings_.window_label;
  // On success the value is the address the page starts on.
  auto address = detail::prepare_window(app_, settings_);
  if (!address) return std::unexpected(address.error());

  QWebEngineProfile* profile = detail::profile_for(runtime, settings_);
  auto* view = new detail::WindowView(runtime, label);
  auto* page = detail::make_window_page(runtime, label, profile, view, settings_);

  // operator[] creates the entry the first time a label is used.
  auto& state = detail::engine_of(*runtime).windows[label];
  state.view = view;
  state.page = page;
  // settings_ is moved here, so everything after this line reads state.settings.
  state.settings = std::move(settings_);
  state.new_window = std::move(new_window_);
  // Kept so that a page remade after its process ends can load the same address again.
  state.start_address = *address;
  runtime->window_labels.insert(label);

  apply_window_settings(*view, state.settings, app_);
  if (const QIcon icon = window_icon(runtime->context.window_icons); !icon.isNull()) view->setWindowIcon(icon);

  // Loading first makes the view's rendering child, so that the window is
  // made once with the surface it needs instead of being made again when
  // that child arrives.
  page->load(QUrl(QString::fromStdString(*address)));
  if (state.settings.starts_visible) {
    if (state.settings.starts_fullscreen) {
      view->showFullScreen();
    } else if (state.settings.starts_maximized) {
      view->showMaximized();
    } else {
      view->show();
    }
  } else {
    // A hidden window still takes its maximized or fullscreen state for when it is shown;
    // fullscreen is set last and so wins when both are asked for.
    if (state.settings.starts_maximized) view->setWindowState(Qt::WindowMaximized);
    if (state.settings.starts_fullscreen) view->setWindowState(Qt::WindowFullScreen);
  }
  return Window(app_, label);
}

}  // namespace trellis
