/*
 * Starts, joins and detaches POSIX threads, and runs tasks under a catch-all. start_thread hands a
 * heap Start to the new thread, whose entry takes ownership, names the thread and runs the body.
 * run_guarded turns a Stopped, a std::exception or anything else into a Stopped value.
 */
#include "trellis/thread/thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace trellis::detail {

namespace {

struct Start {
  std::function<void()> body;
  std::string name;
};

void* thread_entry(void* raw) {
  // Retaking ownership frees the body and the name once the body returns.
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  if (!start->name.empty()) {
    // The kernel keeps at most 15 bytes of a thread's name.
    std::string name = start->name.substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
  }
  start->body();
  return nullptr;
}

// pthread calls return their error number instead of setting errno, so rc is passed in. The text
// reads "<strerror text> (os error <code>)".
std::string system_error_text(int code) {
  std::string text = std::strerror(code);
  text += " (os error " + std::to_string(code) + ")";
  return text;
}

}  // namespace

std::optional<Stopped> run_guarded(const std::function<void()>& task) noexcept {
  try {
    task();
    return std::nullopt;
  } catch (Stopped& stopped) {
    // A Stopped already wrote its message in stop, so it is returned without writing it again.
    return std::move(stopped);
  } catch (const std::exception& error) {
    // An exception that nobody caught is a stop with its description.
    write_error_line(error.what());
    return Stopped{error.what()};
  } catch (...) {
    write_error_line("unknown exception");
    return Stopped{"unknown exception"};
  }
}

std::expected<unsigned long, std::string> start_thread(const ThreadOptions& options,
                                                        std::function<void()> body) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(system_error_text(rc));
  const std::size_t stack = options.stack_size == 0 ? default_stack_size : options.stack_size;
  if (int rc = pthread_attr_setstacksize(&attr, stack); rc != 0) {
    pthread_attr_destroy(&attr);
    return std::unexpected(system_error_text(rc));
  }
  auto start = std::make_unique<Start>(Start{std::move(body), options.name});
  pthread_t id{};
  const int rc = pthread_create(&id, &attr, thread_entry, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(system_error_text(rc));
  // Released only after pthread_create succeeded; on any failure start still frees the body.
  start.release();  // the thread owns it now
  return static_cast<unsigned long>(id);
}

void join_thread(unsigned long id) { pthread_join(static_cast<pthread_t>(id), nullptr); }

void detach_thread(unsigned long id) { pthread_detach(static_cast<pthread_t>(id)); }

}  // namespace trellis::detail
