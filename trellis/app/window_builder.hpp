#pragma once
// Makes a window and its web view from one window entry of the settings.
#include <expected>
#include <functional>

#include "context/window_settings.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/app/new_window.hpp"
#include "trellis/app/window.hpp"

namespace trellis {

using NewWindowHandler = std::function<NewWindowResponse(const NewWindowRequest&)>;

class WindowBuilder {
 public:
  static std::expected<WindowBuilder, Error> from_settings(App app, melvo_context::WindowSettings settings);

  WindowBuilder& on_new_window(NewWindowHandler handler) {
    new_window_ = std::move(handler);
    return *this;
  }

  // Must run on the event-loop thread.
  std::expected<Window, Error> build() &&;

 private:
  WindowBuilder(App app, melvo_context::WindowSettings settings)
      : app_(std::move(app)), settings_(std::move(settings)) {}
  App app_;
  melvo_context::WindowSettings settings_;
  NewWindowHandler new_window_;
};

}  // namespace trellis
