/*
 * Tests prepare_plugins and initialize_plugins on an App whose runtime holds a list of plugins.
 * Steps keeps the runtime and the App together with a log that each generated step appends to, so
 * a test can see which steps ran and in what order. A plugin with no steps adds nothing to the log
 * and does not make either call fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "trellis/app/app_steps.hpp"
#include "trellis/app/runtime.hpp"

namespace {

struct Steps {
  std::vector<std::string> taken;
  std::shared_ptr<trellis::detail::Runtime> runtime = std::make_shared<trellis::detail::Runtime>();
  trellis::App app{runtime};

  // A plugin whose steps write down that they ran; failing_step names the
  // step that fails.
  void add(const std::string& name, const std::string& failing_step = "") {
    trellis::Plugin plugin;
    plugin.name = name;
    // step makes one step function per stage. It captures this to write to taken, so the Steps
    // object must outlive every run of the plugins' steps.
    auto step = [this, name, failing_step](const std::string& which) {
      return [this, name, failing_step, which](const trellis::App&) -> std::expected<void, trellis::Error> {
        taken.push_back(which + " " + name);
        // The step logs itself before failing, so the failing step still appears in taken.
        if (which == failing_step) return std::unexpected(trellis::Error{"no " + name});
        return {};
      };
    };
    plugin.before_toolkit = step("prepare");
    plugin.initialize = step("initialise");
    runtime->hooks.plugins.push_back(std::move(plugin));
  }
};

TEST(PluginSteps, EachKindOfStepRunsInTheOrderThePluginsWereAdded) {
  Steps steps;
  steps.add("single-instance");
  steps.add("opener");
  trellis::Plugin without_steps;
  without_steps.name = "quiet";
  steps.runtime->hooks.plugins.push_back(without_steps);
  steps.add("global-shortcut");

  ASSERT_TRUE(trellis::detail::prepare_plugins(steps.app));
  EXPECT_EQ(steps.taken, (std::vector<std::string>{"prepare single-instance", "prepare opener",
                                                   "prepare global-shortcut"}));
  steps.taken.clear();
  ASSERT_TRUE(trellis::detail::initialize_plugins(steps.app));
  EXPECT_EQ(steps.taken, (std::vector<std::string>{"initialise single-instance", "initialise opener",
                                                   "initialise global-shortcut"}));
}

// opener's prepare fails, so global-shortcut is never prepared. The error wraps the step's own
// message with the plugin's name.
TEST(PluginSteps, AFailedStepStopsTheRestAndNamesThePlugin) {
  Steps steps;
  steps.add("single-instance");
  steps.add("opener", "prepare");
  steps.add("global-shortcut");
  auto prepared = trellis::detail::prepare_plugins(steps.app);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().message, "failed to prepare plugin `opener`: no opener");
  EXPECT_EQ(steps.taken, (std::vector<std::string>{"prepare single-instance", "prepare opener"}));
}

}  // namespace
