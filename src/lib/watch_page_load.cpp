#include "src/lib/watch_page_load.hpp"

#include <boost/url/parse.hpp>

#include <thread>

#include "src/lib/error_page.hpp"
#include "src/lib/page_loaded.hpp"
#include "trellis/window.hpp"

namespace melvo_lib {

void watch_page_load(const trellis::App& app) {
  std::this_thread::sleep_for(load_watchdog_delay);
  if (page_loaded.load(std::memory_order_relaxed)) return;
  auto window = app.get_window("main");
  if (!window) return;
  auto address = boost::urls::parse_uri(error_page_address);
  if (!address) return;
  (void)window->navigate(std::string(address->buffer()));
}

}  // namespace melvo_lib
