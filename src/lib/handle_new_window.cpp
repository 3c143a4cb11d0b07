#include "src/lib/handle_new_window.hpp"

#include "trellis/opener/opener.hpp"

namespace melvo_lib {

trellis::NewWindowResponse handle_new_window(const trellis::App& app, const trellis::NewWindowRequest& request) {
  // The scheme of a parsed address is in lower case.
  if (request.scheme == "http" || request.scheme == "https") {
    (void)app.state<trellis::Opener>().open_url(request.url);
  }
  return trellis::NewWindowResponse::Deny;
}

}  // namespace melvo_lib
