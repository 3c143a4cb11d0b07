#include "trellis/qt/downloads.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <chrono>
#include <map>

#include "trellis/app/callback_edge.hpp"
#include "trellis/page/download_gate.hpp"
#include "trellis/linux/download_folder.hpp"
#include "trellis/linux/download_reservation.hpp"
#include "trellis/thread/stop.hpp"

namespace trellis::detail {

namespace {

using Clock = std::chrono::steady_clock;

// The engine does not tell whether the user started a download: the
// program's own record of the last click, key or touch that the window
// system delivered to any of its windows stands in.
class InputWatch final : public QObject {
 public:
  explicit InputWatch(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

  [[nodiscard]] bool recent() const {
    return last_ != Clock::time_point() && Clock::now() - last_ <= download_gesture_span;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
      case QEvent::TouchBegin:
        if (event->spontaneous()) last_ = Clock::now();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  Clock::time_point last_;
};

std::string text_of(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

// The downloads of a profile that have not ended, by the engine's id. The
// engine resumes an interrupted download by itself a few times, each time
// asking again with a new request of the same id: the resumed download keeps
// the names it was given.
using InFlight = std::map<quint32, DownloadReservation>;

// What a download that ended without completing tells: the engine's reason
// for the last interruption, which after its own retries may name none.
std::string failure_of(const QWebEngineDownloadRequest& download, QWebEngineDownloadRequest::DownloadState state) {
  std::string reason = state == QWebEngineDownloadRequest::DownloadCancelled
                           ? std::string("cancelled")
                           : download.interruptReasonString().toStdString();
  reason += " (" + std::to_string(download.receivedBytes()) + " of " +
            (download.totalBytes() >= 0 ? std::to_string(download.totalBytes()) : std::string("?")) +
            " bytes received)";
  return reason;
}

// Follows an accepted request to the download's end: the part moves into
// place when it has completed, and is removed, with its placeholder, when it
// has not.
void on_state(InFlight& in_flight, QWebEngineDownloadRequest* download,
              QWebEngineDownloadRequest::DownloadState state) {
  if (state != QWebEngineDownloadRequest::DownloadCompleted && state != QWebEngineDownloadRequest::DownloadCancelled &&
      state != QWebEngineDownloadRequest::DownloadInterrupted) {
    return;
  }
  auto it = in_flight.find(download->id());
  if (it == in_flight.end()) return;
  const DownloadReservation reservation = std::move(it->second);
  in_flight.erase(it);
  const std::string address = text_of(download->url());
  if (state == QWebEngineDownloadRequest::DownloadCompleted) {
    auto saved = complete_download(reservation);
    if (!saved) write_error_line("download of " + address + " failed: " + saved.error().message);
    return;
  }
  const std::string failure = failure_of(*download, state);
  // Interrupted, the engine keeps what it wrote for resuming; cancelled, it
  // lets go of it.
  if (state == QWebEngineDownloadRequest::DownloadInterrupted) download->cancel();
  abandon_download(reservation);
  write_error_line("download of " + address + " failed: " + failure + "; nothing was saved as " +
                   reservation.final_path.string());
}

void start(const std::shared_ptr<Runtime>& runtime, const InputWatch& input, const std::shared_ptr<InFlight>& in_flight,
           QWebEngineDownloadRequest* download) {
  const std::string address = text_of(download->url());
  const std::string folder = user_download_folder();
  auto known = in_flight->find(download->id());
  if (known == in_flight->end()) {
    const std::string page = download->page() != nullptr ? text_of(download->page()->url()) : std::string();
    if (!download_may_start(*runtime, {page, address, input.recent()})) {
      write_error_line("download of " + address +
                       " refused: a page may save a file of another origin only when the user asks for it");
      return download->cancel();
    }
    auto reservation = reserve_download(folder, download->suggestedFileName().toStdString());
    if (!reservation) {
      write_error_line("download of " + address + " failed: " + reservation.error().message);
      return download->cancel();
    }
    known = in_flight->emplace(download->id(), std::move(*reservation)).first;
  }
  const DownloadReservation& reservation = known->second;
  download->setDownloadDirectory(QString::fromStdString(reservation.part_path.parent_path().string()));
  download->setDownloadFileName(QString::fromStdString(reservation.part_path.filename().string()));
  std::weak_ptr<Runtime> weak = runtime;
  QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download,
                   [weak, in_flight, download](QWebEngineDownloadRequest::DownloadState state) {
                     // Without the runtime the process is ending, and the part stays.
                     auto alive = weak.lock();
                     if (alive) at_callback_edge(*alive, [&] { on_state(*in_flight, download, state); });
                   });
  download->accept();
}

}  // namespace

void save_downloads(const std::shared_ptr<Runtime>& runtime, QWebEngineProfile* profile) {
  std::weak_ptr<Runtime> weak = runtime;
  auto* input = new InputWatch(profile);
  auto in_flight = std::make_shared<InFlight>();
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [weak, input, in_flight](QWebEngineDownloadRequest* download) {
                     auto alive = weak.lock();
                     if (!alive) return download->cancel();
                     at_callback_edge(*alive, [&] { start(alive, *input, in_flight, download); });
                   });
}

}  // namespace trellis::detail
