/*
 * Holds the two watchdog bodies. Each sleeps load_watchdog_delay, reads one shared load value
 * once, and sends the main window to the error page if that value shows no finished load.
 */
#include "src/lib/watch_page_load.hpp"

#include <boost/url/parse.hpp>

#include <thread>

#include "src/lib/error_page.hpp"
#include "src/lib/page_loaded.hpp"
#include "trellis/app/window.hpp"

namespace melvo_lib {

namespace {

void show_error_page(const trellis::App& app) {
  auto window = app.get_window("main");
  if (!window) return;
  auto address = boost::urls::parse_uri(error_page_address);
  // A missing window or an unparsable error address leaves the page as it is, and a failed
  // navigation is ignored.
  if (!address) return;
  (void)window->navigate(std::string(address->buffer()));
}

}  // namespace

void watch_page_load(const trellis::App& app) {
  std::this_thread::sleep_for(load_watchdog_delay);
  if (page_loaded.load(std::memory_order_relaxed)) return;
  show_error_page(app);
}

void watch_page_reload(const trellis::App& app, std::uint64_t finished_before) {
  std::this_thread::sleep_for(load_watchdog_delay);
  if (finished_page_loads.load(std::memory_order_relaxed) != finished_before) return;
  show_error_page(app);
}

}  // namespace melvo_lib
