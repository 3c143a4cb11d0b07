#pragma once
// The GTK backend's state behind every App handle. Only the event-loop thread
// touches the GTK objects; other threads reach them through the task queue.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.hpp"
#include "trellis/builder.hpp"
#include "trellis/stop.hpp"
#include "trellis/window_builder.hpp"

namespace trellis::detail {

struct WindowState {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  melvo_context::WindowSettings settings;
  NewWindowHandler new_window;
  // Whether the document now shown is one of the program's own pages; worked
  // out once per committed navigation, not per page call.
  bool page_is_local = false;
};

struct Runtime {
  melvo_context::AppContext context;
  StateMap state;
  Hooks hooks;
  std::thread::id loop_thread;
  GMainLoop* loop = nullptr;
  std::map<std::string, WindowState> windows;  // event-loop thread only
  int exit_code = 0;
  // Tray icons, kept until the process ends; event-loop thread only.
  std::vector<std::shared_ptr<void>> tray_icons;

  // The page channel: this run's key, and per window the events its page
  // listens for and the calls that will never be answered.
  std::string page_key;
  std::map<std::string, std::map<std::string, std::vector<std::uint64_t>>> listeners;
  std::map<std::string, std::vector<WebKitScriptMessageReply*>> unanswered;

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
  void drain_queue();
  // The loop has ended: tasks still queued are dropped, unrun.
  void close_queue();
};

}  // namespace trellis::detail
