#pragma once
// The running application, as the shell sees it: a cheap handle that any
// thread may hold and copy.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/app_settings.hpp"
#include "context/icon_image.hpp"
#include "context/package_details.hpp"
#include "trellis/app/error.hpp"
#include "trellis/app/state_map.hpp"

namespace trellis {

namespace detail {
struct Runtime;
}

class Window;

class App {
 public:
  template <class T>
  [[nodiscard]] T& state() const {
    return state_map().get<T>();
  }
  template <class T>
  [[nodiscard]] T* try_state() const {
    return state_map().try_get<T>();
  }
  // For plugins while they are initialised, before the event loop runs.
  template <class T>
  void manage(T value) const {
    mutable_state_map().manage(std::move(value));
  }

  // Sends an event to every page that listens for it at this moment; nothing
  // is queued. payload_json is compact JSON. Callable from any thread: off
  // the event-loop thread the delivery is handed to the loop.
  std::expected<void, Error> emit(std::string_view event, std::string payload_json) const;

  [[nodiscard]] std::optional<Window> get_window(std::string_view label) const;
  [[nodiscard]] const melvo_context::AppSettings& settings() const;
  [[nodiscard]] const melvo_context::PackageDetails& package() const;
  [[nodiscard]] std::optional<melvo_context::IconImage> default_window_icon() const;

  // Runs task on the event-loop thread: at once when called there, otherwise
  // handed to the loop. Fails when the loop has ended.
  std::expected<void, Error> run_on_loop(std::function<void()> task) const;
  [[nodiscard]] bool on_loop_thread() const;

  // Asks the event loop to end; the process then exits with code.
  void exit(int code) const;

  // Hands the main thread to the event loop for good.
  [[noreturn]] void run() const;

  explicit App(std::shared_ptr<detail::Runtime> runtime) : runtime_(std::move(runtime)) {}
  [[nodiscard]] const std::shared_ptr<detail::Runtime>& runtime() const { return runtime_; }

 private:
  [[nodiscard]] const StateMap& state_map() const;
  [[nodiscard]] StateMap& mutable_state_map() const;
  std::shared_ptr<detail::Runtime> runtime_;
};

}  // namespace trellis
