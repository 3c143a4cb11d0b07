#include "trellis/qt/downloads.hpp"

#include <QWebEngineDownloadRequest>

#include "trellis/callback_edge.hpp"
#include "trellis/download_name.hpp"
#include "trellis/linux/download_folder.hpp"

namespace trellis::detail {

void save_downloads(const std::shared_ptr<Runtime>& runtime, QWebEngineProfile* profile) {
  std::weak_ptr<Runtime> weak = runtime;
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [weak](QWebEngineDownloadRequest* download) {
                     auto alive = weak.lock();
                     if (!alive) return download->cancel();
                     at_callback_edge(*alive, [&] {
                       const std::string folder = user_download_folder();
                       auto path = unused_download_path(folder, download->suggestedFileName().toStdString());
                       if (!path) return download->cancel();
                       download->setDownloadDirectory(QString::fromStdString(folder));
                       download->setDownloadFileName(QString::fromStdString(path->filename().string()));
                       download->accept();
                     });
                   });
}

}  // namespace trellis::detail
