// A program of the Windows tests: runs the platform layer the way the
// program does, in one of a few set-ups that the tests start as processes
// of their own. Usage: win32_probe <mode> [arguments...]
//   exit-from-thread <code>   a thread asks the loop to exit with code
//   setup-fails               the set-up hook returns an error
//   stop-in-task              a task handed to the loop stops
//   exception-in-task         a task handed to the loop throws
//   single-instance           the program's single-instance set-up and main window
//   hold-hot-key              registers Ctrl+Shift+H for itself and waits
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.hpp"
#include "src/lib/handle_second_instance.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/thread/main_top.hpp"
#include "trellis/instance/single_instance.hpp"
#include "trellis/thread/stop.hpp"
#include "trellis/win32/message_loop.hpp"
#include "trellis/app/window_builder.hpp"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

trellis::App start(trellis::Hooks hooks) {
  auto app = trellis::detail::start_runtime(melvo_context::build_app_context({}), trellis::StateMap{},
                                            std::move(hooks));
  if (!app) trellis::stop("cannot start", app.error().message);
  return *app;
}

trellis::Plugin announcing_clean_up() {
  trellis::Plugin plugin;
  plugin.name = "announce";
  plugin.on_exit = [](const trellis::App&) { say("cleaned up"); };
  return plugin;
}

// Tasks from another thread, then the exit request from there too.
[[noreturn]] void exit_from_thread(int code) {
  trellis::Hooks hooks;
  hooks.plugins.push_back(announcing_clean_up());
  hooks.setup = [code](const trellis::App& app) -> std::expected<void, trellis::Error> {
    std::thread([app, code] {
      for (int i = 0; i < 3; ++i) {
        (void)app.run_on_loop([app, i] { say("task " + std::to_string(i) + (app.on_loop_thread() ? " on loop" : "")); });
      }
      app.exit(code);
    }).detach();
    return {};
  };
  start(std::move(hooks)).run();
}

[[noreturn]] void setup_fails() {
  trellis::Hooks hooks;
  hooks.setup = [](const trellis::App&) -> std::expected<void, trellis::Error> {
    return std::unexpected(trellis::Error{"no window today"});
  };
  start(std::move(hooks)).run();
}

// The loop delivers nothing after the failing task.
[[noreturn]] void fail_in_task(bool with_stop) {
  trellis::Hooks hooks;
  hooks.plugins.push_back(announcing_clean_up());
  hooks.setup = [with_stop](const trellis::App& app) -> std::expected<void, trellis::Error> {
    std::thread([app, with_stop] {
      (void)app.run_on_loop([with_stop] {
        if (with_stop) trellis::stop("task stopped");
        throw std::runtime_error("task threw");
      });
      (void)app.run_on_loop([] { say("ran after the failure"); });
    }).detach();
    return {};
  };
  start(std::move(hooks)).run();
}

[[noreturn]] void single_instance() {
  trellis::Hooks hooks;
  hooks.plugins.push_back(trellis::single_instance_plugin(
      [](const trellis::App& app, std::vector<std::string> args, std::string working_directory) {
        std::string line = "hand-over [" + working_directory + "]";
        for (const auto& arg : args) line += " [" + arg + "]";
        say(line);
        melvo_lib::handle_second_instance(app, std::move(args), std::move(working_directory));
      }));
  hooks.setup = [](const trellis::App& app) -> std::expected<void, trellis::Error> {
    auto builder = trellis::WindowBuilder::from_settings(app, app.settings().application.window_list.at(0));
    if (!builder) return std::unexpected(builder.error());
    if (auto window = std::move(*builder).build(); !window) return std::unexpected(window.error());
    say("running");
    return {};
  };
  start(std::move(hooks)).run();
}

[[noreturn]] void hold_hot_key() {
  if (RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 'H') == FALSE) {
    say("cannot hold: " + std::to_string(GetLastError()));
    trellis::end_process(2);
  }
  say("holding");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  trellis::end_process(0);
}

}  // namespace

int main(int argc, char** argv) {
  // Lines end in "\n", as the program's own messages do.
  _setmode(_fileno(stdout), _O_BINARY);
  const std::vector<std::string> args(argv + 1, argv + argc);
  trellis::run_main([&] {
    const std::string mode = args.empty() ? "" : args[0];
    if (mode == "exit-from-thread" && args.size() == 2) exit_from_thread(std::stoi(args[1]));
    if (mode == "setup-fails") setup_fails();
    if (mode == "stop-in-task") fail_in_task(true);
    if (mode == "exception-in-task") fail_in_task(false);
    if (mode == "single-instance") single_instance();
    if (mode == "hold-hot-key") hold_hot_key();
    trellis::stop("unknown mode");
  });
}
