#pragma once
// Configures the application before it runs: managed state, plugins, URI
// schemes and the hooks of the program.
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "context/app_context.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/app/invoke.hpp"
#include "trellis/app/page_load.hpp"
#include "trellis/app/plugin.hpp"
#include "trellis/app/state_map.hpp"
#include "trellis/app/uri_scheme.hpp"
#include "trellis/app/window.hpp"
#include "trellis/app/window_event.hpp"

namespace trellis {

struct SchemeContext {
  App app;
  std::string webview_label;
};

using UriSchemeHandler = std::function<void(const SchemeContext&, UriRequest, UriResponder)>;
using PageLoadHandler = std::function<void(const Window&, const PageLoadEvent&)>;
using SetupHandler = std::function<std::expected<void, Error>(const App&)>;
using WindowEventHandler = std::function<void(const Window&, WindowEvent&)>;

struct Hooks {
  std::vector<Plugin> plugins;
  std::map<std::string, UriSchemeHandler> uri_schemes;
  PageLoadHandler page_load;
  SetupHandler setup;
  std::vector<WindowEventHandler> window_event_listeners;
  InvokeHandler invoke_handler;  // none: the program handles no command of its own
};

class Builder {
 public:
  template <class T>
  Builder& manage(T value) {
    state_.manage(std::move(value));
    return *this;
  }
  Builder& plugin(Plugin plugin);
  Builder& register_asynchronous_uri_scheme_protocol(std::string scheme, UriSchemeHandler handler);
  Builder& on_page_load(PageLoadHandler handler);
  Builder& setup(SetupHandler handler);
  Builder& on_window_event(WindowEventHandler handler);
  // The program's one page-command handler.
  Builder& invoke_handler(InvokeHandler handler);

  // Creates the runtime and its event loop and initialises the plugins.
  std::expected<App, Error> build(melvo_context::AppContext context) &&;

 private:
  StateMap state_;
  Hooks hooks_;
};

}  // namespace trellis
