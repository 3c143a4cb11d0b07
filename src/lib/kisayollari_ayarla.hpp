#pragma once
// The page command that sets the three system-wide shortcuts.
#include <expected>
#include <string>
#include <vector>

#include "src/lib/kisayol_sonucu.hpp"
#include "src/lib/kisayollar.hpp"
#include "trellis/app/app.hpp"

namespace melvo_lib {

// Replaces the shortcuts of the previous call with these; one record for
// ptt, mik and kulaklik, in that order, or the poisoned-lock text. Runs on
// the event-loop thread.
std::expected<std::vector<KisayolSonucu>, std::string> kisayollari_ayarla(const trellis::App& app,
                                                                          Kisayollar kisayollar);

}  // namespace melvo_lib
