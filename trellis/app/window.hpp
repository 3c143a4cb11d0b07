#pragma once
// A window of the application with its web view, addressed by its label. Every
// operation is carried out on the event-loop thread: at once when called
// there, otherwise handed to the loop.
#include <expected>
#include <string>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"

namespace trellis {

class Window {
 public:
  Window(App app, std::string label) : app_(std::move(app)), label_(std::move(label)) {}

  [[nodiscard]] const std::string& label() const noexcept { return label_; }
  [[nodiscard]] const App& app() const noexcept { return app_; }

  std::expected<void, Error> show() const;
  std::expected<void, Error> hide() const;
  // A minimized window is restored; otherwise nothing changes.
  std::expected<void, Error> unminimize() const;
  // Brings a visible, unminimized window to the front with the keyboard focus.
  std::expected<void, Error> set_focus() const;
  // Loads url in the window's web view.
  std::expected<void, Error> navigate(std::string url) const;

 private:
  App app_;
  std::string label_;
};

}  // namespace trellis
