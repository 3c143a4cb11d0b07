/*
 * Binds the kisayollari_ayarla command to the app's managed state: the global-shortcut registrar
 * and the shortcut table are both handed to replace_shortcuts.
 */
#include "src/lib/kisayollari_ayarla.hpp"

#include "src/lib/kisayol_haritasi.hpp"
#include "src/lib/replace_shortcuts.hpp"
#include "trellis/shortcuts/global_shortcut.hpp"

namespace melvo_lib {

std::expected<std::vector<KisayolSonucu>, std::string> kisayollari_ayarla(const trellis::App& app,
                                                                          Kisayollar kisayollar) {
  // The argument is moved on, so its three strings are not copied again.
  return replace_shortcuts(app.state<trellis::GlobalShortcut>().registrar(), app.state<KisayolHaritasi>(),
                           std::move(kisayollar));
}

}  // namespace melvo_lib
