/*
 * App's methods over the shared Runtime, plus the steps every backend takes to build and run an
 * application. Anything touching loop-only state runs at once on the event-loop thread or is
 * posted to its task queue. new_runtime records the loop thread, then plugins are prepared and
 * initialised and the set-up hook runs. After the loop ends, finish_run closes the queue, rethrows
 * a stop or runs the plugins' on_exit hooks, withdraws tray icons and ends the process with
 * exit_code.
 */
#include "trellis/app/app.hpp"

#include <future>
#include <nlohmann/json.hpp>

#include "trellis/app/app_steps.hpp"
#include "trellis/app/callback_edge.hpp"
#include "trellis/app/event_delivery.hpp"
#include "trellis/thread/main_top.hpp"
#include "trellis/app/page_channel_key.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/app/window.hpp"

namespace trellis {

const StateMap& App::state_map() const { return runtime_->state; }

StateMap& App::mutable_state_map() const { return runtime_->state; }

std::optional<Window> App::get_window(std::string_view label) const {
  // The window list changes only on the event-loop thread; other threads
  // ask it there.
  auto lookup = [&] { return runtime_->window_labels.contains(label); };
  bool found = false;
  // Off the loop, this thread waits on the future until the loop has run the lookup; the task
  // captures answer and label by reference, so the wait must not end early.
  if (on_loop_thread()) {
    found = lookup();
  } else {
    std::promise<bool> answer;
    auto future = answer.get_future();
    if (!runtime_->post([&] { answer.set_value(lookup()); })) return std::nullopt;
    try {
      found = future.get();
    } catch (const std::future_error&) {
      return std::nullopt;  // the loop ended before it answered
    }
  }
  if (!found) return std::nullopt;
  return Window(*this, std::string(label));
}

const melvo_context::AppSettings& App::settings() const { return runtime_->context.settings; }

const melvo_context::PackageDetails& App::package() const { return runtime_->context.package; }

std::optional<melvo_context::IconImage> App::default_window_icon() const {
  return runtime_->context.default_window_icon;
}

bool App::on_loop_thread() const { return std::this_thread::get_id() == runtime_->loop_thread; }

std::expected<void, Error> App::run_on_loop(std::function<void()> task) const {
  // On the loop thread the task runs inline, so its exceptions reach the caller; posted tasks
  // instead run under at_callback_edge in drain_queue.
  if (on_loop_thread()) {
    task();
    return {};
  }
  if (!runtime_->post(std::move(task))) return std::unexpected(Error{send_failed_text});
  return {};
}

void App::exit(int code) const {
  // The request holds its own copy of the shared runtime, so it stays valid even if this handle is
  // gone before the loop runs it.
  auto runtime = runtime_;
  auto request = [runtime, code] {
    runtime->exit_code = code;
    if (runtime->quit_loop) runtime->quit_loop();
  };
  // Failure means close_queue has already run; the on_exit hooks then run on this thread, outside
  // at_callback_edge.
  if (!run_on_loop(request)) {
    // The loop has already ended: clean up and end here.
    for (const auto& plugin : runtime->hooks.plugins) {
      if (plugin.on_exit) plugin.on_exit(*this);
    }
    end_process(code);
  }
}

namespace detail {

std::shared_ptr<Runtime> new_runtime(melvo_context::AppContext context, StateMap state, Hooks hooks) {
  auto runtime = std::make_shared<Runtime>();
  runtime->context = std::move(context);
  runtime->state = std::move(state);
  runtime->hooks = std::move(hooks);
  runtime->loop_thread = std::this_thread::get_id();
  runtime->page_key = make_page_channel_key();
  return runtime;
}

void finish_run(const App& app) {
  auto& runtime = *app.runtime();
  // Closing first makes every later post fail, so run_on_loop and exit on other threads see the
  // loop as ended.
  runtime.close_queue();
  if (runtime.stopped) throw Stopped(*runtime.stopped);
  for (const auto& plugin : runtime.hooks.plugins) {
    // Once one hook throws, the runtime is halted and at_callback_edge skips the remaining hooks
    // and the tray clearing.
    if (plugin.on_exit) at_callback_edge(runtime, [&] { plugin.on_exit(app); });
  }
  // Withdrawn in order, so the host has its last answers and sees the item
  // go.
  at_callback_edge(runtime, [&] { runtime.tray_icons.clear(); });
  end_process(runtime.exit_code);
}

void run_setup_hook(const App& app) {
  const auto& hooks = app.runtime()->hooks;
  // A stop inside the set-up hook goes straight to the main thread's top.
  if (hooks.setup) {
    if (auto ready = hooks.setup(app); !ready) {
      stop("Failed to setup app", "error encountered during setup hook: " + ready.error().message);
    }
  }
}

namespace {

using PluginStep = std::function<std::expected<void, Error>(const App&)>;

// step picks which std::function member of each Plugin runs; plugins without it are skipped, and
// the first failure ends the pass, e.g. plugin `log` failing initialize with "no dir" gives
// "failed to initialise plugin `log`: no dir".
std::expected<void, Error> run_plugin_steps(const App& app, PluginStep Plugin::*step, std::string_view doing) {
  for (const auto& plugin : app.runtime()->hooks.plugins) {
    if (!(plugin.*step)) continue;
    if (auto ready = (plugin.*step)(app); !ready) {
      return std::unexpected(
          Error{"failed to " + std::string(doing) + " plugin `" + plugin.name + "`: " + ready.error().message});
    }
  }
  return {};
}

}  // namespace

std::expected<void, Error> prepare_plugins(const App& app) {
  return run_plugin_steps(app, &Plugin::before_toolkit, "prepare");
}

std::expected<void, Error> initialize_plugins(const App& app) {
  return run_plugin_steps(app, &Plugin::initialize, "initialise");
}

}  // namespace detail

std::expected<void, Error> App::emit(std::string_view event, std::string payload_json) const {
  if (!detail::is_valid_event_name(event)) {
    return std::unexpected(Error{"only alphanumeric, '-', '/', ':', '_' permitted for event names"});
  }
  // The payload becomes part of a script: it must be JSON and nothing else.
  if (!nlohmann::json::accept(payload_json)) return std::unexpected(Error{"the event payload is not JSON"});
  auto runtime = runtime_;
  // The task owns copies of the name and payload, since event is a view that may not outlive the
  // call.
  return run_on_loop([runtime, name = std::string(event), payload = std::move(payload_json)] {
    detail::deliver_event(*runtime, name, payload);
  });
}

}  // namespace trellis
