#pragma once
// The page channel of one window's pages on Qt WebEngine: the page interface
// scripts, and a web channel object that carries the pages' calls and their
// answers. Only top-level pages get the channel.
#include <QObject>
#include <QString>

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "trellis/app/runtime.hpp"

class QWebEnginePage;

namespace trellis::detail {

// The object a window's pages reach as "trellis" on the web channel.
//
// The engine does not say which document sent a message, and every document
// of the page shares the one transport. So each document names itself with a
// random number of its own, told to the program first thing (begin), and
// every call carries it: calls of any other document than the one that began
// last are dropped, and the page is judged by the address the engine had for
// it when it began, never by anything the page says.
class PageChannel final : public QObject {
  Q_OBJECT

 public:
  PageChannel(std::weak_ptr<Runtime> runtime, std::string label, QWebEnginePage* page, QObject* parent);

  // One call: message is the page interface's text, document the calling
  // document's number, call the document's name for the call. Returns the
  // answer when it is made at once, else an empty text and the answer follows
  // as answered(call, ...); a call that is refused unread gets neither.
  Q_INVOKABLE QString post(const QString& message, const QString& document, const QString& call_name);
  // A document of the window's page starts (or comes back from the
  // back/forward cache), with its own address as it read it before any of
  // its scripts ran: its calls are the ones taken from now on.
  Q_INVOKABLE void begin(const QString& key, const QString& document, const QString& document_url);

  // The document is about to ask for a new window at url by script.
  Q_INVOKABLE void will_open(const QString& key, const QString& document, const QString& url);

  // Whether one of the program's own documents said, a moment ago, that it
  // asks for a window at url; each saying lets one request through.
  [[nodiscard]] bool take_announced_open(const QUrl& url);

 Q_SIGNALS:
  void answered(const QString& call, const QString& envelope);

 private:
  std::weak_ptr<Runtime> runtime_;
  std::string label_;
  QWebEnginePage* page_;
  // The document whose calls are taken (none yet: empty), and its address as
  // the engine had it when the document began.
  QString document_;
  std::string document_url_;
  bool document_is_local_ = false;
  // What the document said it opens: the engine's request follows at once.
  struct AnnouncedOpen {
    QString url;
    std::chrono::steady_clock::time_point at;
  };
  static constexpr std::size_t max_opens = 8;
  static constexpr std::chrono::seconds open_lifetime{2};
  std::deque<AnnouncedOpen> opens_;
  void forget_stale_opens();
  // The call being made now (0: none) and the answer it got while it ran.
  std::uint64_t calls_ = 0;
  std::uint64_t answering_ = 0;
  std::optional<QString> answer_;
};

// Adds the page interface to the top-level pages of window `label` and
// starts taking their calls.
PageChannel* install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label,
                                  QWebEnginePage* page);

}  // namespace trellis::detail
