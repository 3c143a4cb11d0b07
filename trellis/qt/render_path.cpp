#include "trellis/qt/render_path.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdlib>
#include <optional>
#include <string>

#include "trellis/render/render_path_choice.hpp"

namespace trellis::detail {

namespace {

// What the driver calls itself, read in Qt's own context shared among
// windows, which exists once the application does (about 2 ms; a context
// of our own would cost ten times that on llvmpipe); nothing when Qt has
// no usable OpenGL.
std::optional<std::string> gl_renderer() {
  QOpenGLContext* context = QOpenGLContext::globalShareContext();
  std::optional<QOpenGLContext> own;
  if (context == nullptr) {
    context = &own.emplace();
    if (!context->create()) return std::nullopt;
  }
  QOffscreenSurface surface;
  surface.setFormat(context->format());
  surface.create();
  if (!surface.isValid() || !context->makeCurrent(&surface)) return std::nullopt;
  const auto* text = context->functions()->glGetString(GL_RENDERER);
  std::string renderer = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  context->doneCurrent();
  return renderer;
}

}  // namespace

void choose_render_path() {
  const auto lookup = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  if (user_render_variable(lookup)) return;
  const auto renderer = gl_renderer();
  if (renderer && !is_software_renderer(*renderer)) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace trellis::detail
