#pragma once
// Holds the tray menu's microphone item once set-up has made it, so that the
// page can change its text.
#include <optional>

#include "trellis/tray/menu_item.hpp"
#include "trellis/thread/poison_lock.hpp"

namespace melvo_lib {

struct TepsiOgeleri {
  trellis::PoisonLock<std::optional<trellis::MenuItem>> mik;
};

}  // namespace melvo_lib
