#pragma once
// The state behind every App handle, as far as it does not depend on the
// toolkit. Only the event-loop thread touches the toolkit's objects; other
// threads reach them through the task queue. Each backend keeps its own
// objects in its Engine and hands the runtime the few loop operations it
// needs as function objects.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/thread/stop.hpp"

namespace trellis::detail {

// The backend's own objects: defined by the backend.
struct Engine;

// What a platform command can ask of a window.
struct WindowFacts {
  std::string title;
  bool visible = false;
  bool focused = false;
  int inner_width = 0;   // physical pixels
  int inner_height = 0;  // physical pixels
  double scale_factor = 1.0;
};

struct Runtime {
  melvo_context::AppContext context;
  StateMap state;
  Hooks hooks;
  std::thread::id loop_thread;
  int exit_code = 0;

  // Set by the backend. wake_loop is called from any thread once tasks wait;
  // quit_loop on the loop's thread (or from a stop on any thread).
  std::function<void()> wake_loop;
  std::function<void()> quit_loop;
  // Event-loop thread only: runs script in the top-level page of a window.
  std::function<void(const std::string& label, const std::string& script)> run_page_script;
  // Event-loop thread only: what the window commands report.
  std::function<std::optional<WindowFacts>(const std::string& label)> window_facts;

  std::shared_ptr<Engine> engine;

  // The labels of the windows that exist; event-loop thread only.
  std::set<std::string, std::less<>> window_labels;
  // Tray icons, kept until the process ends; event-loop thread only.
  std::vector<std::shared_ptr<void>> tray_icons;

  // The page channel: this run's key, and per window the events its page
  // listens for (event-loop thread only).
  std::string page_key;
  std::map<std::string, std::map<std::string, std::vector<std::uint64_t>>> listeners;

  // A stop inside a callback: the loop ends and delivers nothing more.
  std::optional<Stopped> stopped;
  std::atomic<bool> halted{false};

  // Tasks handed over by other threads.
  std::mutex queue_mutex;
  std::deque<std::function<void()>> queue;
  bool wake_pending = false;
  bool loop_gone = false;

  void halt(Stopped why);
  // Queues task for the loop; false once the loop has ended.
  bool post(std::function<void()> task);
  // On the loop's thread, when woken: runs the tasks queued so far.
  void drain_queue();
  // The loop has ended: tasks still queued are dropped, unrun.
  void close_queue();
};

}  // namespace trellis::detail
