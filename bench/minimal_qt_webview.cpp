// The floor the benchmarks compare the Qt backend against: the least a Qt
// WebEngine program does to show one page. One window, one web view, the
// page given on the command line, a line on standard output when the first
// load finishes.
//
//   minimal_qt_webview URL [--size WxH] [--storage NAME] [--echo web-channel|scheme|prompt]
//                      [--user-script FILE]... [--media] [--software-render]
//
// --storage keeps the page's storage as a program hosting it must: cookies
// (session cookies too), local storage, IndexedDB and the cache on disk, in
// the folders NAME of XDG_DATA_HOME and XDG_CACHE_HOME. Without it the page
// gets the engine's default profile, which keeps nothing.
//
// --echo offers the page a way to send a text and get a small fixed JSON
// text back at once, and names it to the page as window.__BENCH_ECHO__:
// "web-channel" a QWebChannel whose object "bench" has the method echo,
// called over the channel's transport without qwebchannel.js, by the
// method's index (window.__BENCH_ECHO_METHOD__), the cheaper of the two ways
// the transport takes, since a name is looked up among the object's methods
// on every call; "scheme" the URL scheme bench: whose handler answers every
// request; "prompt" an answer to window.prompt().
// --user-script runs the file's text at document creation of the top frame;
// it may be given more than once, the files run in that order.
// --media lets the page take the microphone and play sound without a click,
// as a voice front end's host must.
// --software-render composites without OpenGL: the Qt Quick scene graph's
// software adaptation, with which the engine composites in software too, the
// cheapest path where the only OpenGL is a software renderer (the program
// takes it there). Without it the toolkit's default, OpenGL.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/minimal_qt_echo.hpp"

namespace {

struct Options {
  QString url;
  int width = 1100;
  int height = 760;
  std::string echo;
  QString storage;
  std::vector<QString> user_scripts;
  bool media = false;
  bool software_render = false;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--size" && has_value) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return false;
    } else if (arg == "--storage" && has_value) {
      options.storage = QString::fromLocal8Bit(argv[++i]);
      if (options.storage.isEmpty()) return false;
    } else if (arg == "--echo" && has_value) {
      options.echo = argv[++i];
      if (options.echo != "web-channel" && options.echo != "scheme" && options.echo != "prompt") return false;
    } else if (arg == "--user-script" && has_value) {
      options.user_scripts.push_back(QString::fromLocal8Bit(argv[++i]));
    } else if (arg == "--media") {
      options.media = true;
    } else if (arg == "--software-render") {
      options.software_render = true;
    } else if (options.url.isEmpty() && !arg.starts_with("--")) {
      options.url = QString::fromLocal8Bit(argv[i]);
    } else {
      return false;
    }
  }
  return !options.url.isEmpty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s URL [--size WxH] [--storage NAME] [--echo web-channel|scheme|prompt] "
                 "[--user-script FILE]... [--media] [--software-render]\n",
                 argv[0]);
    return 2;
  }
  if (options.echo == "scheme") {
    // Before the application: schemes are fixed when the engine starts.
    QWebEngineUrlScheme scheme("bench");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
  // The engine sees the software scene graph and turns its GPU use off.
  if (options.software_render) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QApplication application(argc, argv);

  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  if (!options.storage.isEmpty()) {
    profile = new QWebEngineProfile(options.storage, &application);
    const auto folder = [&options](QStandardPaths::StandardLocation where) {
      return QStandardPaths::writableLocation(where) + QLatin1Char('/') + options.storage;
    };
    profile->setPersistentStoragePath(folder(QStandardPaths::GenericDataLocation));
    profile->setCachePath(folder(QStandardPaths::GenericCacheLocation));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  }
  QWebEngineView view;
  if (options.echo == "prompt") {
    view.setPage(new PromptEchoPage(profile, &view));
  } else if (!options.storage.isEmpty()) {
    view.setPage(new QWebEnginePage(profile, &view));
  }
  QWebEnginePage* page = view.page();
  if (options.media) {
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                       const bool microphone = feature == QWebEnginePage::MediaAudioCapture;
                       page->setFeaturePermission(origin, feature,
                                                  microphone ? QWebEnginePage::PermissionGrantedByUser
                                                             : QWebEnginePage::PermissionDeniedByUser);
                     });
  }
  SchemeEcho scheme_echo;
  if (options.echo == "scheme") page->profile()->installUrlSchemeHandler("bench", &scheme_echo);
  if (options.echo == "web-channel") {
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("bench"), new ChannelEcho(channel));
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
  }
  auto add_script = [page, n = 0](const QString& source) mutable {
    QWebEngineScript script;
    script.setName(QStringLiteral("bench-%1").arg(n++));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
  };
  if (!options.echo.empty()) {
    add_script(QStringLiteral("window.__BENCH_ECHO__ = \"%1\";").arg(QString::fromStdString(options.echo)));
  }
  if (options.echo == "web-channel") {
    const int method = ChannelEcho::staticMetaObject.indexOfMethod("echo(QString)");
    add_script(QStringLiteral("window.__BENCH_ECHO_METHOD__ = %1;").arg(method));
  }
  for (const QString& path : options.user_scripts) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
      return 2;
    }
    add_script(QString::fromUtf8(file.readAll()));
  }

  bool reported = false;
  QObject::connect(&view, &QWebEngineView::loadFinished, [&reported](bool) {
    if (reported) return;
    reported = true;
    std::printf("first load finished\n");
    std::fflush(stdout);
  });
  view.setWindowTitle(QStringLiteral("minimal qt webview"));
  view.resize(options.width, options.height);
  view.show();
  view.load(QUrl(options.url));
  return QApplication::exec();
}
