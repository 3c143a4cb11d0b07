#pragma once
#include <string>

namespace trellis {

// A page's request to open a window. The address is already parsed, so its
// scheme is in lower case.
struct NewWindowRequest {
  std::string url;
  std::string scheme;
};

enum class NewWindowResponse { Allow, Deny };

}  // namespace trellis
