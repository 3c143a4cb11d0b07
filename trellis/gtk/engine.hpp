#pragma once
// The GTK backend's own objects behind the runtime: the main loop and the
// windows with their web views. Event-loop thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "trellis/linux/desktop_notifications.hpp"
#include "trellis/page/page_restart.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/page/unanswered_calls.hpp"
#include "trellis/app/window_builder.hpp"

namespace trellis::detail {

struct WindowState {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  melvo_context::WindowSettings settings;
  NewWindowHandler new_window;
  // Whether the document now shown is one of the program's own pages; worked
  // out once per committed navigation, not per page call.
  bool page_is_local = false;
  // The first address the window loaded, loaded again when its page is lost.
  std::string start_address;
  PageRestart restart;
};

struct Engine {
  GMainLoop* loop = nullptr;
  std::map<std::string, WindowState> windows;
  // Per window, the calls that will never be answered.
  UnansweredCalls unanswered;
  // The pages' desktop notifications, once a page has shown one.
  std::unique_ptr<DesktopNotifications> notifications;
};

[[nodiscard]] inline Engine& engine_of(Runtime& runtime) { return *runtime.engine; }

}  // namespace trellis::detail
