#pragma once
// The steps of building and running an application that every backend takes
// alike, around its own toolkit's start and loop.
#include <expected>
#include <memory>

#include "context/app_context.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/app/error.hpp"

namespace trellis::detail {

// The runtime of an application being built on this thread, which becomes
// its event-loop thread, with a fresh page-channel key.
std::shared_ptr<Runtime> new_runtime(melvo_context::AppContext context, StateMap state, Hooks hooks);

// Runs the plugins' steps before the toolkit starts, in the order they were
// added. A backend calls it before it starts its toolkit.
std::expected<void, Error> prepare_plugins(const App& app);

// Initialises the plugins in the order they were added.
std::expected<void, Error> initialize_plugins(const App& app);

// Runs the set-up hook; its failure stops the program.
void run_setup_hook(const App& app);

// After the loop has ended: a stop goes on to the main thread's top,
// otherwise the plugins clean up and the process ends with the exit code.
[[noreturn]] void finish_run(const App& app);

}  // namespace trellis::detail
