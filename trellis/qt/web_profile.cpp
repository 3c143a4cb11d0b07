#include "trellis/qt/web_profile.hpp"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "trellis/app/callback_edge.hpp"
#include "trellis/linux/engine_data_folders.hpp"
#include "trellis/qt/downloads.hpp"
#include "trellis/qt/engine.hpp"
#include "trellis/qt/page_notifications.hpp"
#include "trellis/qt/web_page.hpp"

namespace trellis::detail {

namespace {

UriRequest to_request(const QWebEngineUrlRequestJob& job) {
  UriRequest out;
  out.method = job.requestMethod().toStdString();
  if (out.method.empty()) out.method = "GET";
  out.url = job.requestUrl().toString(QUrl::FullyEncoded).toStdString();
  const auto headers = job.requestHeaders();
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    out.headers.emplace_back(it.key().toStdString(), it.value().toStdString());
  }
  // The engine hands a scheme handler no request body.
  return out;
}

// The engine takes only a content type and the body: the status is always
// 200 and other headers do not reach the page.
void finish(QWebEngineUrlRequestJob* job, const UriResponse& response) {
  QByteArray content_type = "application/octet-stream";
  for (const auto& [name, value] : response.headers) {
    if (QByteArray::fromStdString(name).compare("Content-Type", Qt::CaseInsensitive) == 0) {
      content_type = QByteArray::fromStdString(value);
    }
  }
  auto* body = new QBuffer(job);
  body->setData(QByteArray(reinterpret_cast<const char*>(response.body.data()),
                           static_cast<qsizetype>(response.body.size())));
  job->reply(content_type, body);
}

class SchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  SchemeHandler(std::weak_ptr<Runtime> runtime, std::string scheme, QWebEngineProfile* profile)
      : QWebEngineUrlSchemeHandler(profile), runtime_(std::move(runtime)), scheme_(std::move(scheme)),
        profile_(profile) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    auto runtime = runtime_.lock();
    if (!runtime) return job->fail(QWebEngineUrlRequestJob::RequestAborted);
    at_callback_edge(*runtime, [&] {
      auto handler = runtime->hooks.uri_schemes.find(scheme_);
      if (handler == runtime->hooks.uri_schemes.end()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      App app(runtime);
      // The engine does not say which page asked: only when one window
      // uses this profile is it known.
      std::string label;
      int users = 0;
      for (const auto& [window_label, state] : engine_of(*runtime).windows) {
        if (state.page != nullptr && state.page->profile() == profile_) {
          label = window_label;
          ++users;
        }
      }
      if (users != 1) label.clear();
      // The job goes away with a request that the page cancels.
      QPointer<QWebEngineUrlRequestJob> pending(job);
      auto deliver = [app, pending](UriResponse response) {
        (void)app.run_on_loop([pending, response = std::move(response)] {
          if (pending) finish(pending, response);
        });
      };
      handler->second(SchemeContext{app, label}, to_request(*job), UriResponder(std::move(deliver)));
    });
  }

 private:
  std::weak_ptr<Runtime> runtime_;
  std::string scheme_;
  QWebEngineProfile* profile_;
};

}  // namespace

void register_schemes(const Runtime& runtime) {
  for (const auto& [scheme, handler] : runtime.hooks.uri_schemes) {
    QWebEngineUrlScheme entry(QByteArray::fromStdString(scheme));
    entry.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // The program's own pages may use the engine's secure-context features,
    // and any page may open them.
    entry.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(entry);
  }
}

QWebEngineProfile* profile_for(const std::shared_ptr<Runtime>& runtime,
                               const melvo_context::WindowSettings& settings) {
  auto& engine = engine_of(*runtime);
  const auto folders = engine_data_folders(settings, runtime->context.settings.app_id);
  const std::string key = settings.private_browsing ? std::string() : folders.data;
  if (auto it = engine.profiles.find(key); it != engine.profiles.end()) return it->second;

  QWebEngineProfile* profile = nullptr;
  if (settings.private_browsing) {
    profile = new QWebEngineProfile(engine.application.get());  // off the record
  } else {
    profile = new QWebEngineProfile(QString::fromStdString(runtime->context.settings.app_id), engine.application.get());
    profile->setPersistentStoragePath(QString::fromStdString(folders.data));
    profile->setCachePath(QString::fromStdString(folders.cache));
    // A desktop program's session lasts beyond one run: its session cookies
    // are kept too.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  }
  if (settings.user_agent_text) profile->setHttpUserAgent(QString::fromStdString(*settings.user_agent_text));
  for (const auto& [scheme, handler] : runtime->hooks.uri_schemes) {
    profile->installUrlSchemeHandler(QByteArray::fromStdString(scheme), new SchemeHandler(runtime, scheme, profile));
  }
  show_page_notifications(runtime, profile);
  save_downloads(runtime, profile);
  engine.profiles.emplace(key, profile);
  return profile;
}

}  // namespace trellis::detail
