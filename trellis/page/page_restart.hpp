#pragma once
// Bringing a window's page back after the engine's process behind it ended
// (killed, or a crash): the window loads its start page again. At most one
// such load is under way until a load has finished, so a page that takes its
// process down at once cannot keep the window reloading.
namespace trellis::detail {

struct PageRestart {
  bool announced = false;  // the next load to start is the restart's
  bool under_way = false;  // the restart's load has not finished yet
};

// The page's process ended: whether the window loads its start page now.
[[nodiscard]] bool restart_after_process_end(PageRestart& restart);
// A load of the window started: whether it is the restart's.
[[nodiscard]] bool restart_load_started(PageRestart& restart);
// A load of the window finished, whether it succeeded or failed.
void restart_load_finished(PageRestart& restart);

}  // namespace trellis::detail
