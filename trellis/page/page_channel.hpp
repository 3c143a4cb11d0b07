#pragma once
// The page channel, as far as it does not depend on the engine: the page
// interface scripts with this run's key, reading a page's call, judging and
// dispatching it. The backend carries the texts between the page and these
// functions; events go out through trellis/app/event_delivery.hpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trellis/app/invoke.hpp"
#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// The page interface scripts to run at the start of every top-level page, in
// order; the first one receives the key and the engine's transport: the body
// of a function of `key` that returns the post function (see core.js).
std::vector<std::string> page_interface_sources(const Runtime& runtime, std::string_view transport);

// One call as the page sent it, once its key has been checked.
struct PageCall {
  std::string command;
  InvokeBody body;
};

// The call in a page's message, or nothing when the message is not a call
// that carries this run's key.
std::optional<PageCall> read_page_call(std::string_view message, std::string_view key);

// Whether url is one of the program's own pages: the front end's origin or a
// scheme the program serves.
[[nodiscard]] bool is_local_address(const Runtime& runtime, std::string_view url);

// Judges the call by the calling page's address and answers it through
// resolver, from the platform's commands or the program's handler.
void handle_page_call(const std::shared_ptr<Runtime>& runtime, const std::string& label, bool page_is_local,
                      std::string_view page_url, PageCall call, InvokeResolver resolver);

// A new document replaced the window's page: its listeners go with it.
void forget_page_listeners(Runtime& runtime, const std::string& label);

}  // namespace trellis::detail
