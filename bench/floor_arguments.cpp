/*
 * Builds the command line for a floor program from a Subject and a FloorSetUp: the page address
 * first, then storage, then the echo or reply handler chosen by stack, Qt-only switches, and user
 * scripts.
 */
#include "bench/floor_arguments.hpp"

#include "tests/e2e/harness/melvo_app.hpp"

namespace bench {

std::string page_address() { return e2e::front_end_url() + "index.html"; }

std::vector<std::string> echo_mechanisms(const Subject& floor) {
  // Qt lists all three echoes so each can be measured; any other stack gets one empty name.
  if (floor.stack == "qt") return {"web-channel", "scheme", "prompt"};
  return {""};
}

bool answers_asynchronously(const std::string& echo) { return echo != "prompt"; }

std::vector<std::string> floor_arguments(const Subject& floor, const FloorSetUp& set_up) {
  std::vector<std::string> args{page_address()};
  if (set_up.storage) args.insert(args.end(), {"--storage", "minimal-webview"});
  if (floor.stack == "gtk") {
    args.insert(args.end(), {"--reply-handler", "bench"});
  } else {
    // Unless told otherwise the web channel, the Qt floor's cheapest echo
    // that answers asynchronously, as a program's page channel must.
    args.insert(args.end(), {"--echo", set_up.echo.empty() ? "web-channel" : set_up.echo});
  }
  if (floor.stack == "qt" && set_up.media) args.push_back("--media");
  if (floor.stack == "qt" && set_up.software_render) args.push_back("--software-render");
  // The echo script is added before the page interface script, so it runs first.
  args.insert(args.end(), {"--user-script", FLOOR_ECHO_JS});
  if (set_up.page_interface) args.insert(args.end(), {"--user-script", FLOOR_PAGE_INTERFACE_JS});
  return args;
}

}  // namespace bench
