#pragma once
// The Qt backend's choice of how windows composite the web view.

namespace trellis::detail {

// Once the application exists and before its first window: where the
// OpenGL that Qt gets is a software rasteriser (or there is none), windows
// use Qt Quick's software scene graph, and the engine, seeing it, composites
// in software too (it turns its GPU use off by itself). A hardware driver
// keeps Qt's default, OpenGL. A user who set one of the toolkit's or the
// engine's own rendering variables keeps their choice untouched.
void choose_render_path();

}  // namespace trellis::detail
