#pragma once
// The program's page-command handler: reads the arguments of its two
// commands, runs them and answers the page.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "src/lib/kisayol_sonucu.hpp"
#include "src/lib/kisayollar.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/invoke.hpp"

namespace melvo_lib {

// The command bodies, handed over so the dispatcher can be tried without them.
struct PageCommands {
  std::function<std::expected<void, std::string>(const trellis::App&, bool muted)> mikrofon_etiketi;
  std::function<std::expected<std::vector<KisayolSonucu>, std::string>(const trellis::App&, Kisayollar)>
      kisayollari_ayarla;
};

// True when the call named one of the two commands and has been answered.
bool dispatch_page_command(trellis::Invoke& call, const PageCommands& commands);

}  // namespace melvo_lib
