/*
 * Implements App for GTK as a handle over a shared runtime. Getters read the runtime's context and
 * state directly. Work on the window list or the main loop goes to the loop thread: calls made on
 * that thread run inline, and other threads post a task. get_window additionally blocks until the
 * loop answers.
 */
#include "trellis/app.hpp"

#include <future>

#include "trellis/gtk/runtime.hpp"
#include "trellis/main_top.hpp"
#include "trellis/window.hpp"

namespace trellis {

const StateMap& App::state_map() const { return runtime_->state; }

StateMap& App::mutable_state_map() const { return runtime_->state; }

std::optional<Window> App::get_window(std::string_view label) const {
  // The window list changes only on the event-loop thread; other threads
  // ask it there.
  auto lookup = [&] { return runtime_->windows.find(std::string(label)) != runtime_->windows.end(); };
  bool found = false;
  if (on_loop_thread()) {
    found = lookup();
  } else {
    std::promise<bool> answer;
    auto future = answer.get_future();
    // answer and lookup live on this thread's stack, so the thread must wait on the future before
    // returning. A failed post means nothing was queued, so it returns at once.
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
  if (on_loop_thread()) {
    task();
    return {};
  }
  if (!runtime_->post(std::move(task))) return std::unexpected(Error{send_failed_text});
  return {};
}

void App::exit(int code) const {
  // The runtime is captured by shared pointer, so it stays alive if the task runs after exit
  // returns.
  auto runtime = runtime_;
  auto request = [runtime, code] {
    runtime->exit_code = code;
    if (runtime->loop != nullptr) g_main_loop_quit(runtime->loop);
  };
  if (!run_on_loop(request)) {
    // The loop has already ended: clean up and end here.
    for (const auto& plugin : runtime->hooks.plugins) {
      if (plugin.on_exit) plugin.on_exit(*this);
    }
    end_process(code);
  }
}

}  // namespace trellis
