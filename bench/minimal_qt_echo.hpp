#pragma once
// The echoes the Qt floor can offer the page; each answers at once with a
// small fixed JSON text.
#include <QBuffer>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

// Called over the web channel's transport.
class ChannelEcho : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE QString echo(const QString&) { return QStringLiteral("{\"ok\":true}"); }
};

// Answers every request of its scheme, for fetch() from the page.
class SchemeEcho : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    auto* body = new QBuffer(job);
    body->setData("{\"ok\":true}");
    job->reply("application/json", body);
  }
};

// Answers the page's window.prompt(): a synchronous round trip.
class PromptEchoPage : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString* result) override {
    *result = QStringLiteral("{\"ok\":true}");
    return true;
  }
};
