#pragma once
// Every callback that the toolkit calls goes through here: no exception may
// cross its C frames. A stop halts the event loop, which then delivers
// nothing more and hands the stop to the main thread's top.
#include <exception>
#include <type_traits>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

template <class F, class R = std::invoke_result_t<F>>
R at_callback_edge(Runtime& runtime, R fallback, F&& body) noexcept {
  if (runtime.halted.load()) return fallback;
  try {
    return body();
  } catch (Stopped& stopped) {
    runtime.halt(std::move(stopped));
  } catch (const std::exception& error) {
    write_error_line(error.what());
    runtime.halt(Stopped{error.what()});
  } catch (...) {
    write_error_line("unknown exception");
    runtime.halt(Stopped{"unknown exception"});
  }
  return fallback;
}

template <class F>
void at_callback_edge(Runtime& runtime, F&& body) noexcept {
  at_callback_edge(runtime, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace trellis::detail
