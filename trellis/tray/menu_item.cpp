/*
 * Creates menu items over shared state and changes their text on the event-loop thread. When
 * set_text is called from another thread, it waits for the loop to make the change.
 */
#include "trellis/tray/menu_item.hpp"

#include <future>

#include "trellis/tray/menu_item_state.hpp"

namespace trellis {

std::expected<MenuItem, Error> MenuItem::create(const App& app, std::string id, std::string text, bool enabled) {
  if (!app.on_loop_thread()) return std::unexpected(Error{"menu items are made on the event-loop thread"});
  auto state = std::make_shared<detail::MenuItemState>();
  state->id = std::move(id);
  state->text = std::move(text);
  state->enabled = enabled;
  return MenuItem(app, std::move(state));
}

const std::string& MenuItem::id() const noexcept { return state_->id; }

std::string MenuItem::text() const { return state_->current_text(); }

bool MenuItem::enabled() const noexcept { return state_->enabled; }

std::expected<void, Error> MenuItem::set_text(std::string text) const {
  // The lambda holds its own reference to the state, so the state stays valid even if every handle
  // is gone before the loop runs it.
  auto apply = [state = state_, text = std::move(text)] {
    {
      std::lock_guard lock(state->text_mutex);
      // The same text again changes nothing that a menu shows.
      if (state->text == text) return;
      state->text = text;
    }
    // Listeners run after the lock is released, so one that calls current_text does not try to
    // take the mutex this thread still holds.
    for (const auto& listener : state->on_change) listener(*state);
  };
  // On the loop thread the change runs at once; posting and waiting there would wait on the very
  // thread that must run it.
  if (app_.on_loop_thread()) {
    apply();
    return {};
  }
  // The task owns the promise: a task that the loop drops unrun breaks it.
  auto done = std::make_shared<std::promise<void>>();
  auto made = done->get_future();
  auto posted = app_.run_on_loop([apply = std::move(apply), done]() mutable {
    apply();
    done->set_value();
  });
  if (!posted) return std::unexpected(Error{send_failed_text});
  done.reset();
  try {
    made.get();
  } catch (const std::future_error&) {
    return std::unexpected(Error{receive_failed_text});
  }
  return {};
}

}  // namespace trellis
