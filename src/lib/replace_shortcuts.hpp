#pragma once
// The work of kisayollari_ayarla over the facility and the table it is given:
// forgets the shortcuts of the previous call, then registers the three texts.
#include <expected>
#include <string>
#include <vector>

#include "src/lib/kisayol_haritasi.hpp"
#include "src/lib/kisayol_sonucu.hpp"
#include "src/lib/kisayollar.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"

namespace melvo_lib {

// Three records in the order ptt, mik, kulaklik, or the poisoned-lock text.
// The table lock is never held while the facility is called: the facility
// holds its own lock while it delivers to handle_shortcut, which takes the
// table's.
std::expected<std::vector<KisayolSonucu>, std::string> replace_shortcuts(trellis::ShortcutRegistrar& facility,
                                                                         KisayolHaritasi& table,
                                                                         Kisayollar kisayollar);

}  // namespace melvo_lib
