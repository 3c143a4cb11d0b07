#pragma once
// Runs an operation on one window of the backend's engine, on the event-loop
// thread: at once when called there, otherwise handed to the loop. A window
// that no longer exists is left alone. Each backend's Engine holds its
// windows in a map by label.
#include <expected>
#include <string>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/app/runtime.hpp"

namespace trellis::detail {

template <class Op>
std::expected<void, Error> with_window(const App& app, const std::string& label, Op op) {
  auto runtime = app.runtime();
  return app.run_on_loop([runtime, label, op] {
    auto& windows = runtime->engine->windows;
    auto it = windows.find(label);
    if (it != windows.end()) op(it->second);
  });
}

}  // namespace trellis::detail
