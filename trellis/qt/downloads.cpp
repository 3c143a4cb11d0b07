#include "trellis/qt/downloads.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <chrono>

#include "trellis/callback_edge.hpp"
#include "trellis/download_gate.hpp"
#include "trellis/linux/download_folder.hpp"
#include "trellis/linux/download_reservation.hpp"
#include "trellis/stop.hpp"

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

// Follows the accepted download to its end: the part moves into place when it
// has completed, and is removed, with its placeholder, when it has not.
void follow(std::weak_ptr<Runtime> runtime, QWebEngineDownloadRequest* download, DownloadReservation reservation) {
  auto ended = std::make_shared<bool>(false);
  const auto on_state = [download, reservation, ended](QWebEngineDownloadRequest::DownloadState state) {
    if (*ended) return;
    const std::string address = text_of(download->url());
    if (state == QWebEngineDownloadRequest::DownloadCompleted) {
      *ended = true;
      auto saved = complete_download(reservation);
      if (!saved) write_error_line("download of " + address + " failed: " + saved.error().message);
      return;
    }
    if (state != QWebEngineDownloadRequest::DownloadCancelled &&
        state != QWebEngineDownloadRequest::DownloadInterrupted) {
      return;
    }
    *ended = true;
    const std::string reason = state == QWebEngineDownloadRequest::DownloadCancelled
                                   ? std::string("cancelled")
                                   : download->interruptReasonString().toStdString();
    // An interrupted download is kept for resuming; cancelled,
    // the engine lets go of what it wrote.
    if (state == QWebEngineDownloadRequest::DownloadInterrupted) download->cancel();
    abandon_download(reservation);
    write_error_line("download of " + address + " failed: " + reason + "; nothing was saved as " +
                     reservation.final_path.string());
  };
  QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download,
                   [runtime = std::move(runtime), on_state](QWebEngineDownloadRequest::DownloadState state) {
                     // After the runtime, the process is ending and the part stays.
                     auto alive = runtime.lock();
                     if (alive) at_callback_edge(*alive, [&] { on_state(state); });
                   });
}

void start(const std::shared_ptr<Runtime>& runtime, const InputWatch& input, QWebEngineDownloadRequest* download) {
  const std::string address = text_of(download->url());
  const std::string page = download->page() != nullptr ? text_of(download->page()->url()) : std::string();
  if (!download_may_start(*runtime, {page, address, input.recent()})) {
    write_error_line("download of " + address +
                     " refused: a page may save a file of another origin only when "
                     "the user asks for it");
    return download->cancel();
  }
  const std::string folder = user_download_folder();
  auto reservation = reserve_download(folder, download->suggestedFileName().toStdString());
  if (!reservation) {
    write_error_line("download of " + address + " failed: " + reservation.error().message);
    return download->cancel();
  }
  download->setDownloadDirectory(QString::fromStdString(folder));
  download->setDownloadFileName(QString::fromStdString(reservation->part_path.filename().string()));
  follow(runtime, download, *reservation);
  download->accept();
}

}  // namespace

void save_downloads(const std::shared_ptr<Runtime>& runtime, QWebEngineProfile* profile) {
  std::weak_ptr<Runtime> weak = runtime;
  auto* input = new InputWatch(profile);
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [weak, input](QWebEngineDownloadRequest* download) {
                     auto alive = weak.lock();
                     if (!alive) return download->cancel();
                     at_callback_edge(*alive, [&] { start(alive, *input, download); });
                   });
}

}  // namespace trellis::detail
