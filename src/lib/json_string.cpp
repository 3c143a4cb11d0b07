#include "src/lib/json_string.hpp"

#include <nlohmann/json.hpp>

namespace melvo_lib {

std::string json_string(std::string_view text) {
  // nlohmann's compact writer escapes exactly as the page expects; its
  // default for invalid UTF-8 is to throw, which a reply must never do.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace melvo_lib
