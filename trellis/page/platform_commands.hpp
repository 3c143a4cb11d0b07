#pragma once
// The platform's own page commands that this platform carries.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "trellis/app/runtime.hpp"
#include "trellis/app/invoke.hpp"

namespace trellis::detail {

inline constexpr const char* platform_version = "0.1.0";

// Answers the call and returns true, or returns false for a command this
// platform does not carry.
bool run_platform_command(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                          const std::string& command, const nlohmann::json& args, InvokeResolver& resolver);

}  // namespace trellis::detail
