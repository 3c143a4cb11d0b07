#pragma once
// The shortcut table: which registered shortcut carries which name.
#include <string>
#include <vector>

#include "trellis/thread/poison_lock.hpp"
#include "trellis/shortcuts/shortcut.hpp"

namespace melvo_lib {

struct KisayolGirdisi {
  trellis::Shortcut kisayol;
  std::string ad;  // "ptt", "mik" or "kulaklik"
};

struct KisayolHaritasi {
  trellis::PoisonLock<std::vector<KisayolGirdisi>> girdiler;
};

}  // namespace melvo_lib
