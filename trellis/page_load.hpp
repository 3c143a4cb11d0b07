#pragma once
#include <string>

namespace trellis {

// Started when a navigation begins; finished when it has completed, whether
// it succeeded or failed.
struct PageLoadEvent {
  enum class Kind { Started, Finished };
  Kind kind = Kind::Started;
  std::string url;
};

}  // namespace trellis
