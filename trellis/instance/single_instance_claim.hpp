#pragma once
// What each system's single-instance facility gives the plugin: the claim
// made when the application is built (a second start hands itself over there
// and ends), and the release at an orderly exit.
#include <expected>
#include <functional>

#include "trellis/app/app.hpp"
#include "trellis/app/error.hpp"
#include "trellis/instance/single_instance.hpp"

namespace trellis::detail {

struct SingleInstanceSteps {
  std::function<std::expected<void, Error>(const App&)> claim;
  std::function<void()> release;
};

SingleInstanceSteps single_instance_steps(SecondInstanceHandler handler);

}  // namespace trellis::detail
