#include "trellis/gtk/downloads.hpp"

#include "trellis/callback_edge.hpp"
#include "trellis/download_name.hpp"
#include "trellis/linux/download_folder.hpp"

namespace trellis::detail {

namespace {

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  return at_callback_edge(runtime, TRUE, [&]() -> gboolean {
    auto path = unused_download_path(user_download_folder(), suggested != nullptr ? suggested : "");
    if (!path) {
      webkit_download_cancel(download);
      return TRUE;
    }
    gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    if (uri == nullptr) {
      webkit_download_cancel(download);
      return TRUE;
    }
    // Should the name be taken meanwhile, the download fails rather than
    // overwrite it.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
  });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}  // namespace

void save_downloads(const std::shared_ptr<Runtime>& runtime, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), runtime.get());
}

}  // namespace trellis::detail
