#pragma once
// Threads with a chosen name and stack size. A stop inside the thread's task
// ends only that thread; joining tells whether the task returned or stopped.
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "trellis/thread/stop.hpp"

namespace trellis {

struct ThreadOptions {
  std::string name;            // empty: unnamed; the system keeps 15 bytes of it
  std::size_t stack_size = 0;  // 0: default_stack_size
};

inline constexpr std::size_t default_stack_size = 2 * 1024 * 1024;

namespace detail {
// Starts body on a new thread; returns the pthread id or the system's error.
std::expected<unsigned long, std::string> start_thread(const ThreadOptions& options,
                                                        std::function<void()> body);
void join_thread(unsigned long id);
void detach_thread(unsigned long id);
// Runs task, turning a stop or an escaping exception into a Stopped value.
std::optional<Stopped> run_guarded(const std::function<void()>& task) noexcept;
}  // namespace detail

template <class R>
class JoinHandle {
 public:
  JoinHandle(JoinHandle&& other) noexcept
      : id_(std::exchange(other.id_, 0)), result_(std::move(other.result_)) {}
  JoinHandle& operator=(JoinHandle&&) = delete;
  JoinHandle(const JoinHandle&) = delete;
  // Dropping a handle detaches its thread.
  ~JoinHandle() {
    if (id_ != 0) detail::detach_thread(id_);
  }

  // Waits for the thread; the task's value, or the stop that ended it.
  std::expected<R, Stopped> join() && {
    detail::join_thread(std::exchange(id_, 0));
    auto& slot = *result_;
    if (slot.stopped) return std::unexpected(std::move(*slot.stopped));
    if constexpr (std::is_void_v<R>) {
      return {};
    } else {
      return std::move(*slot.value);
    }
  }

  void detach() && { detail::detach_thread(std::exchange(id_, 0)); }

  struct Slot {
    std::optional<Stopped> stopped;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
  };
  JoinHandle(unsigned long id, std::shared_ptr<Slot> result) : id_(id), result_(std::move(result)) {}

 private:
  unsigned long id_;
  std::shared_ptr<Slot> result_;
};

// Starts task on a thread of its own. The error is the system's description
// of why the thread could not be created.
template <class F, class R = std::invoke_result_t<F>>
std::expected<JoinHandle<R>, std::string> spawn(const ThreadOptions& options, F task) {
  using Slot = typename JoinHandle<R>::Slot;
  auto slot = std::make_shared<Slot>();
  auto body = [slot, task = std::move(task)]() mutable {
    slot->stopped = detail::run_guarded([&] {
      if constexpr (std::is_void_v<R>) {
        task();
      } else {
        slot->value.emplace(task());
      }
    });
  };
  auto id = detail::start_thread(options, std::move(body));
  if (!id) return std::unexpected(std::move(id.error()));
  return JoinHandle<R>(*id, std::move(slot));
}

}  // namespace trellis
