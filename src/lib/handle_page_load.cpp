#include "src/lib/handle_page_load.hpp"

#include "src/lib/page_loaded.hpp"
#include "src/lib/watch_page_load.hpp"
#include "trellis/thread/thread.hpp"

namespace melvo_lib {

void handle_page_load(const trellis::Window& webview, const trellis::PageLoadEvent& event) {
  // Any finished load counts: the front end, another page, a failure, the
  // error page itself.
  if (event.kind == trellis::PageLoadEvent::Kind::Finished) {
    page_loaded.store(true, std::memory_order_relaxed);
    finished_page_loads.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // The window lost its page and loads its start page again: that load gets
  // its 20 seconds as the first one did. Without a thread there is no watch,
  // and the load goes on all the same.
  if (!event.restart) return;
  const std::uint64_t finished_before = finished_page_loads.load(std::memory_order_relaxed);
  auto watch = trellis::spawn(trellis::ThreadOptions{},
                              [app = webview.app(), finished_before] { watch_page_reload(app, finished_before); });
  if (watch) std::move(*watch).detach();
}

}  // namespace melvo_lib
