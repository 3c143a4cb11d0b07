#pragma once
// The command-line arguments that set up a floor for a benchmark: its echo
// (the cheapest page-to-program round trip of its stack), the page's storage
// kept on disk as the program keeps it, and optionally the page interface
// stand-in that sends the fixture page's calls to that echo.
#include <string>
#include <vector>

#include "bench/subject.hpp"

namespace bench {

// The front-end page every subject loads.
std::string page_address();

struct FloorSetUp {
  bool page_interface = false;
  std::string echo = {};  // a mechanism the floor offers; empty for its cheapest
  bool storage = true;     // off: the engine's default, which keeps less than a voice front end needs
  bool media = false;      // the microphone granted and sound played without a click, as for a call
  bool software_render = false;  // Qt: composite without OpenGL (see minimal_qt_webview)
};

// The echo mechanisms a floor offers, its cheapest unknown until measured;
// one empty name for a floor with a single one.
std::vector<std::string> echo_mechanisms(const Subject& floor);

// Whether an echo answers as a page channel must: later, without holding
// the page's thread until the answer (the prompt holds it; it is shown, but
// is no floor for a channel whose answers may come from any thread).
bool answers_asynchronously(const std::string& echo);

std::vector<std::string> floor_arguments(const Subject& floor, const FloorSetUp& set_up);

}  // namespace bench
