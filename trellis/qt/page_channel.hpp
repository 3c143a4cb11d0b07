#pragma once
// The page channel of one window's pages on Qt WebEngine: the page interface
// scripts, and a web channel object that carries the pages' calls and their
// answers. Only top-level pages get the channel.
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "trellis/runtime.hpp"

class QWebEnginePage;

namespace trellis::detail {

// The object a window's pages reach as "trellis" on the web channel.
class PageChannel final : public QObject {
  Q_OBJECT

 public:
  PageChannel(std::weak_ptr<Runtime> runtime, std::string label, QObject* parent);

  // One call: message is the page interface's text, page_url the address of
  // the calling page, id the page's number for it. Returns the answer when
  // it is made at once, else an empty text and the answer follows as
  // answered(id, ...); a call that is refused unread gets neither.
  Q_INVOKABLE QString post(const QString& message, const QString& page_url, int id);
  // A new document of the window's page starts: the listeners of the one
  // before it go.
  Q_INVOKABLE void begin(const QString& key);

 Q_SIGNALS:
  void answered(int id, const QString& envelope);

 private:
  std::weak_ptr<Runtime> runtime_;
  std::string label_;
  // The last address a call came from and whether it is a local page.
  QString page_url_text_;
  std::string page_url_;
  bool page_is_local_ = false;
  // The call being made now (0: none) and the answer it got while it ran.
  std::uint64_t calls_ = 0;
  std::uint64_t answering_ = 0;
  std::optional<QString> answer_;
};

// Adds the page interface to the top-level pages of window `label` and
// starts taking their calls.
void install_page_channel(const std::shared_ptr<Runtime>& runtime, const std::string& label, QWebEnginePage* page);

}  // namespace trellis::detail
