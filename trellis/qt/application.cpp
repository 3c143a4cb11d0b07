// Building and running the application on Qt.
#include <QLoggingCategory>
#include <QMetaObject>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <vector>

#include "trellis/app/app_steps.hpp"
#include "trellis/app/builder.hpp"
#include "trellis/linux/exit_on_signals.hpp"
#include "trellis/linux/glib_loop.hpp"
#include "trellis/qt/engine.hpp"
#include "trellis/qt/platform_reachable.hpp"
#include "trellis/qt/render_path.hpp"
#include "trellis/qt/web_profile.hpp"
#include "trellis/qt/window_facts.hpp"
#include "trellis/qt/window_view.hpp"

namespace trellis {

namespace {

// The engine writes its start-up report (its GL set-up and switches) at info
// level on every start; standard error is kept for the program's own
// messages. A rule set here ranks below QT_LOGGING_RULES and QT_LOGGING_CONF,
// so the user's own still win; where the user's rules already turn the
// category off or ask for its debug messages, none is set.
void quiet_engine_report() {
  const QLoggingCategory category("qt.webenginecontext");
  if (category.isDebugEnabled() || !category.isInfoEnabled()) return;
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

// The engine reads its own switches from the command line: the proxy is one
// for the whole process.
std::vector<std::string> engine_arguments(const melvo_context::AppSettings& settings) {
  std::vector<std::string> arguments{settings.app_name.value_or("trellis")};
  for (const auto& window : settings.application.window_list) {
    if (window.proxy_address) {
      arguments.push_back("--proxy-server=" + *window.proxy_address);
      break;
    }
  }
  return arguments;
}

}  // namespace

namespace detail {

void close_engine(Runtime& runtime) {
  auto& engine = engine_of(runtime);
  engine.closing = true;
  std::vector<WindowView*> views;
  for (const auto& [label, state] : engine.windows) views.push_back(state.view);
  for (WindowView* view : views) delete view;
  engine.windows.clear();
  runtime.window_labels.clear();
  for (const auto& [folder, profile] : engine.profiles) delete profile;
  engine.profiles.clear();
  engine.application.reset();
}

}  // namespace detail

std::expected<App, Error> Builder::build(melvo_context::AppContext context) && {
  auto runtime = detail::new_runtime(std::move(context), std::move(state_), std::move(hooks_));
  runtime->engine = std::make_shared<detail::Engine>();
  // Qt's loop dispatches GLib's default main context: tasks wake it there,
  // also before the application object exists.
  detail::drive_with_glib(*runtime, nullptr);
  App app(runtime);
  // A second start hands over here, also where no display can be opened.
  if (auto ready = detail::prepare_plugins(app); !ready) return std::unexpected(ready.error());
  // Only now: a second start that waits for its hand-over still ends at once
  // on a signal.
  detail::exit_on_signals(runtime);

  if (auto reachable = detail::platform_reachable(); !reachable) return std::unexpected(reachable.error());
  quiet_engine_report();
  const auto& settings = runtime->context.settings;
  // The engine learns the program's schemes before the application exists.
  detail::register_schemes(*runtime);
  // QApplication keeps referring to its arguments for as long as it lives.
  static std::vector<std::string> arguments;
  static std::vector<char*> argv;
  static int argc = 0;
  arguments = engine_arguments(settings);
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  argc = static_cast<int>(arguments.size());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto& engine = *runtime->engine;
  engine.application = std::make_unique<QApplication>(argc, argv.data());
  detail::choose_render_path();
  // Windows that hide on close must not end the program.
  engine.application->setQuitOnLastWindowClosed(false);
  if (settings.app_name) QGuiApplication::setApplicationDisplayName(QString::fromStdString(*settings.app_name));
  QGuiApplication::setDesktopFileName(QString::fromStdString(settings.app_id));
  // Queued, so that a stop on any thread may ask for it.
  QApplication* application = engine.application.get();
  runtime->quit_loop = [application] {
    QMetaObject::invokeMethod(application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  };
  detail::attach_qt_windows(*runtime);

  if (auto ready = detail::initialize_plugins(app); !ready) return std::unexpected(ready.error());
  return app;
}

void App::run() const {
  detail::run_setup_hook(*this);
  runtime_->engine->application->exec();
  detail::close_engine(*runtime_);
  detail::finish_run(*this);
}

}  // namespace trellis
