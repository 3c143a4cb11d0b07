#include "trellis/page/page_restart.hpp"

#include <utility>

namespace trellis::detail {

bool restart_after_process_end(PageRestart& restart) {
  if (restart.under_way) return false;
  restart.announced = true;
  restart.under_way = true;
  return true;
}

bool restart_load_started(PageRestart& restart) { return std::exchange(restart.announced, false); }

void restart_load_finished(PageRestart& restart) {
  // A load that finishes before the restart's has started is not the restart's.
  if (!restart.announced) restart.under_way = false;
}

}  // namespace trellis::detail
