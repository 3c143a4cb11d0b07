#include "trellis/instance/single_instance.hpp"
#include "trellis/instance/single_instance_claim.hpp"

namespace trellis {

Plugin single_instance_plugin(SecondInstanceHandler handler) {
  auto steps = detail::single_instance_steps(std::move(handler));
  Plugin plugin;
  plugin.name = "single-instance";
  // Before the toolkit: a second start needs no display to hand over.
  plugin.before_toolkit = std::move(steps.claim);
  plugin.on_exit = [release = std::move(steps.release)](const App&) { release(); };
  return plugin;
}

}  // namespace trellis
