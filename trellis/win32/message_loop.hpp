#pragma once
// The event loop on Win32: the thread's message queue. Tasks of other
// threads wake it through a message-only window; a quit is a message to that
// window too, so that it also ends a modal loop (a menu being shown) first.
#include <expected>

#include "context/app_context.hpp"
#include "trellis/app/app.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/app/error.hpp"
#include "trellis/app/runtime.hpp"

namespace trellis::detail {

// Makes the runtime with its loop on this thread, which becomes the
// event-loop thread, and initialises the plugins: everything an application
// build does short of a web view.
std::expected<App, Error> start_runtime(melvo_context::AppContext context, StateMap state, Hooks hooks);

// Dispatches this thread's messages until the loop is asked to quit.
void run_messages();

}  // namespace trellis::detail
