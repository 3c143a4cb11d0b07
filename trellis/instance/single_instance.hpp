#pragma once
// One instance per user: a second start of the program hands its working
// directory and arguments to the running instance and ends with exit code 0
// before it has made any window. Add the plugin first, so that a second start
// ends before the other plugins act.
#include <functional>
#include <string>
#include <vector>

#include "trellis/app/app.hpp"
#include "trellis/app/plugin.hpp"

namespace trellis {

// Called on the running instance's event-loop thread, once per hand-over.
using SecondInstanceHandler =
    std::function<void(const App&, std::vector<std::string> args, std::string working_directory)>;

// The lock and the socket are named after the application's identifier.
Plugin single_instance_plugin(SecondInstanceHandler handler);

}  // namespace trellis
