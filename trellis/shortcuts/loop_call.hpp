#pragma once
// Work that must run on the event-loop thread, for a caller on any thread
// that waits for its answer. Errors are texts for the page.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// At once on the loop's thread. Elsewhere handed to the loop: fails with
// send_failed_text when that is not possible, and with
// shortcut_reply_lost_text when the loop drops the task unrun.
std::expected<void, std::string> call_on_loop(const std::weak_ptr<Runtime>& runtime,
                                              std::function<std::expected<void, std::string>()> work);

}  // namespace trellis::detail
