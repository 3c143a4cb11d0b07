#pragma once
// Parses of compiled-in texts. With the program's own constants they never
// fail; when one does, the program cannot work, so it stops with
// "<what>: <parse error>".
#include <string_view>

#include <boost/url/url.hpp>

#include "context/semantic_version.hpp"

namespace melvo_context {

// An absolute URL (scheme required).
boost::urls::url url_or_stop(std::string_view what, std::string_view text);
SemanticVersion version_or_stop(std::string_view what, std::string_view text);

}  // namespace melvo_context
