#pragma once
// A second start of the program brings the running instance's window back.
#include <string>
#include <vector>

#include "trellis/app/app.hpp"

namespace melvo_lib {

// Called on the event-loop thread once per hand-over; the second start's
// arguments and working directory are not used.
void handle_second_instance(const trellis::App& app, std::vector<std::string> args, std::string working_directory);

}  // namespace melvo_lib
