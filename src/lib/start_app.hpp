#pragma once

namespace melvo_lib {

// Configures the application, builds its context on a thread of its own and
// hands the main thread to the event loop. Leaves only through a stop or the
// end of the process.
[[noreturn]] void start_app();

}  // namespace melvo_lib
