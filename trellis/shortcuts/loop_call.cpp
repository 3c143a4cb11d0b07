#include "trellis/shortcuts/loop_call.hpp"

#include <future>

#include "trellis/app/app.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"

namespace trellis::detail {

std::expected<void, std::string> call_on_loop(const std::weak_ptr<Runtime>& runtime,
                                              std::function<std::expected<void, std::string>()> work) {
  auto alive = runtime.lock();
  if (!alive) return std::unexpected(std::string(send_failed_text));
  App app(std::move(alive));
  if (app.on_loop_thread()) return work();
  // Only the task holds the promise: a task dropped unrun breaks it, and
  // the waiting caller learns that instead of waiting for ever.
  auto reply = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto answer = reply->get_future();
  auto task = [reply = std::move(reply), work = std::move(work)] { reply->set_value(work()); };
  if (!app.run_on_loop(std::move(task))) return std::unexpected(std::string(send_failed_text));
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(std::string(shortcut_reply_lost_text));
  }
}

}  // namespace trellis::detail
