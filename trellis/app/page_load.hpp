#pragma once
#include <string>

namespace trellis {

// Started when a navigation begins; finished when it has completed, whether
// it succeeded or failed.
struct PageLoadEvent {
  enum class Kind { Started, Finished };
  Kind kind = Kind::Started;
  std::string url;
  // Started only: the window lost its page (the engine's process behind it
  // ended) and this load brings its start page back.
  bool restart = false;
};

}  // namespace trellis
