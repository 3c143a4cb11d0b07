#include "src/lib/handle_page_load.hpp"

#include "src/lib/page_loaded.hpp"

namespace melvo_lib {

void handle_page_load(const trellis::Window&, const trellis::PageLoadEvent& event) {
  // Any finished load counts: the front end, another page, a failure, the
  // error page itself.
  if (event.kind == trellis::PageLoadEvent::Kind::Finished) page_loaded.store(true, std::memory_order_relaxed);
}

}  // namespace melvo_lib
