#include "trellis/page/new_window_gate.hpp"

#include "trellis/page/page_channel.hpp"

namespace trellis::detail {

bool new_window_may_reach_handler(const Runtime& runtime, const NewWindowSource& source) {
  if (source.user_gesture) return true;
  // A requester of the program's own origin has the top page's powers, a
  // frame of it included; one the engine cannot name is not trusted.
  return source.page_is_local && !source.requester.empty() && is_local_address(runtime, source.requester);
}

}  // namespace trellis::detail
