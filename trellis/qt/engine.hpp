#pragma once
// The Qt backend's own objects behind the runtime: the application object,
// the engine's profiles and the windows with their web views. Event-loop
// thread only.
#include <QApplication>

#include <map>
#include <memory>
#include <string>

#include "trellis/linux/desktop_notifications.hpp"
#include "trellis/page/page_restart.hpp"
#include "trellis/app/runtime.hpp"
#include "trellis/app/window_builder.hpp"

class QWebEngineProfile;

namespace trellis::detail {

class WindowView;
class WebPage;

struct WindowState {
  WindowView* view = nullptr;  // the top-level widget; owns its page
  WebPage* page = nullptr;
  melvo_context::WindowSettings settings;
  NewWindowHandler new_window;
  // The first address the window loaded, loaded again when its page is lost.
  std::string start_address;
  PageRestart restart;
};

struct Engine {
  std::unique_ptr<QApplication> application;
  // One profile per data folder, kept until the process ends: pages must
  // never outlive theirs. The empty key is the private one.
  std::map<std::string, QWebEngineProfile*> profiles;
  std::map<std::string, WindowState> windows;
  // The pages' desktop notifications, once a page has shown one.
  std::unique_ptr<DesktopNotifications> notifications;
  // The loop has ended and the engine is being let go of.
  bool closing = false;
};

// After the loop: the windows, then the profiles, then the application, so
// that the engine writes out the data it keeps (a page's storage) before the
// process ends.
void close_engine(Runtime& runtime);

[[nodiscard]] inline Engine& engine_of(Runtime& runtime) { return *runtime.engine; }

}  // namespace trellis::detail
