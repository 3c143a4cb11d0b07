/*
 * Gives callers a parsed URL or version directly: a parse failure goes to trellis::stop with the
 * caller's label instead of being returned.
 */
#include "context/parse_or_stop.hpp"

#include <boost/url/parse.hpp>

#include "trellis/thread/stop.hpp"

namespace melvo_context {

boost::urls::url url_or_stop(std::string_view what, std::string_view text) {
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) trellis::stop(what, parsed.error().message());
  // Copies the parsed view into an owning url before returning.
  return boost::urls::url(*parsed);
}

SemanticVersion version_or_stop(std::string_view what, std::string_view text) {
  auto parsed = parse_semantic_version(text);
  if (!parsed) trellis::stop(what, parsed.error());
  return std::move(*parsed);
}

}  // namespace melvo_context
