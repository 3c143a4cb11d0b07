#pragma once
// The arguments of one page call: parsed JSON, or a raw byte payload.
#include <cstdint>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace trellis {

using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

}  // namespace trellis
