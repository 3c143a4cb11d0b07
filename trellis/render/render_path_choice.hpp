#pragma once
// How a window should composite its web view, decided from what the OpenGL
// driver calls itself and from the variables through which a user picks the
// toolkit's and the engine's rendering. Where the only OpenGL is a software
// rasteriser, compositing through it costs more processor time than the
// toolkit's and the engine's own software paths.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trellis {

// Whether a GL_RENDERER text names a rasteriser that runs on the processor
// (Mesa's llvmpipe and softpipe, SwiftShader, Windows' and macOS's software
// renderers, and layers over them such as zink on lavapipe).
[[nodiscard]] bool is_software_renderer(std::string_view renderer);

// The value of an environment variable, nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The first variable, of those through which a user picks the rendering,
// that is set to a choice (QT_QUICK_BACKEND, QSG_RHI_BACKEND, QT_OPENGL, or
// QTWEBENGINE_CHROMIUM_FLAGS with a GPU or GL switch); nothing when the user
// left the choice to the program.
[[nodiscard]] std::optional<std::string> user_render_variable(const EnvironmentLookup& lookup);

}  // namespace trellis
