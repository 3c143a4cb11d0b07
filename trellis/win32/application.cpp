// Building and running the application on Win32. This build has no web
// view, so an application cannot be built: the program's start ends there.
#include "trellis/app/app_steps.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/win32/message_loop.hpp"

namespace trellis {

std::expected<App, Error> Builder::build(melvo_context::AppContext) && {
  return std::unexpected(Error{
      "this Windows build has no web view: the platform layer is built without WebView2, so no window can "
      "show the front end"});
}

void App::run() const {
  detail::run_setup_hook(*this);
  detail::run_messages();
  detail::finish_run(*this);
}

}  // namespace trellis
