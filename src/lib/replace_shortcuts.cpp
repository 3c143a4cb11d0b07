/*
 * Swaps the registered shortcuts for a new set. The table is emptied under its lock and each old
 * combination is unregistered. Then the ptt, mik and kulaklik texts are parsed and registered in
 * turn, and each success is added back to the table. The lock is taken only around the table's own
 * changes, never across a facility call.
 */
#include "src/lib/replace_shortcuts.hpp"

#include <utility>

#include "trellis/shortcuts/shortcut_parse.hpp"

namespace melvo_lib {

namespace {

// Both lock points return this same text, so a caller cannot tell which one failed.
std::unexpected<std::string> poisoned() { return std::unexpected(std::string(trellis::poisoned_lock_text)); }

}  // namespace

std::expected<std::vector<KisayolSonucu>, std::string> replace_shortcuts(trellis::ShortcutRegistrar& facility,
                                                                         KisayolHaritasi& table,
                                                                         Kisayollar kisayollar) {
  std::vector<KisayolGirdisi> previous;
  {
    auto entries = table.girdiler.lock();
    if (entries.poisoned()) return poisoned();
    // The exchange leaves the table empty while the old entries are unregistered outside the lock.
    previous = std::exchange(*entries, {});
  }
  // Unregister failures are ignored: the entry is already gone from the table either way.
  for (const auto& entry : previous) (void)facility.unregister_shortcut(entry.kisayol);
  previous.clear();

  const std::pair<const char*, std::string*> named_texts[] = {
      {"ptt", &kisayollar.ptt}, {"mik", &kisayollar.mik}, {"kulaklik", &kisayollar.kulaklik}};
  std::vector<KisayolSonucu> results;
  for (const auto& [ad, text] : named_texts) {
    const auto shortcut = trellis::parse_shortcut(*text);
    // A text that does not parse, or a combination the facility refuses, gets a failed record and
    // stays out of the table; the remaining names are still tried.
    if (!shortcut) {
      results.push_back({ad, false, "Tus dizisi cozulemedi: " + trellis::message(shortcut.error())});
      continue;
    }
    if (auto registered = facility.register_shortcut(*shortcut); !registered) {
      results.push_back({ad, false, std::move(registered.error())});
      continue;
    }
    {
      auto entries = table.girdiler.lock();
      if (entries.poisoned()) return poisoned();
      entries->push_back({*shortcut, ad});
    }
    results.push_back({ad, true, std::nullopt});
  }
  return results;
}

}  // namespace melvo_lib
