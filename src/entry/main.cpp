/*
 * The entry point: main only passes start_app to trellis::run_main.
 */
#include "src/lib/start_app.hpp"
#include "trellis/thread/main_top.hpp"

int main() { trellis::run_main(melvo_lib::start_app); }
