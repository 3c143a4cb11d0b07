#pragma once
// The key of this run's page channel: made with the runtime, it goes only
// into the page interface script, so a call that carries it comes from there.
#include <string>

namespace trellis::detail {

// A fresh random key for this run; only the injected script knows it.
std::string make_page_channel_key();

}  // namespace trellis::detail
