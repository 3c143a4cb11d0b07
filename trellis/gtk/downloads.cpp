/*
 * Hooks a web context so that each download is gated, given a reserved file name, and then either
 * completed or abandoned. save_downloads makes one Downloads record, updates its input time from
 * widget emission hooks, and listens for download-started. Each download gets decide-destination,
 * where the gate runs and the name is reserved. An accepted download then gets a heap-allocated
 * Pending, which its failed and finished handlers share. finished deletes the Pending after
 * disconnecting both handlers.
 */
#include "trellis/gtk/downloads.hpp"

#include <chrono>
#include <string>

#include "trellis/app/callback_edge.hpp"
#include "trellis/page/download_gate.hpp"
#include "trellis/linux/download_folder.hpp"
#include "trellis/linux/download_reservation.hpp"
#include "trellis/thread/stop.hpp"

namespace trellis::detail {

namespace {

using Clock = std::chrono::steady_clock;

// What the downloads of one web context share, kept for the process's life.
struct Downloads {
  Runtime* runtime;
  // The engine does not tell whether the user started a download: the
  // program's own record of the last click, key or touch that GTK delivered
  // to any of its widgets stands in.
  Clock::time_point last_input;
};

// One accepted download, from its destination to its end.
struct Pending {
  Downloads* downloads;
  DownloadReservation reservation;
  bool failed = false;
};

// An emission hook runs for every widget of the class, so input to any window refreshes the single
// timestamp.
gboolean on_input(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
  static_cast<Downloads*>(data)->last_input = Clock::now();
  return TRUE;  // stays hooked
}

// Uses the response's address when a response exists, otherwise the request's. Empty when neither
// is known.
std::string address_of(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const gchar* uri = response != nullptr ? webkit_uri_response_get_uri(response) : nullptr;
  if (uri == nullptr) uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  return uri != nullptr ? uri : "";
}

void fail(WebKitDownload* download, Pending& pending, const std::string& reason) {
  // Setting failed first keeps on_finished, which follows a failure, from completing the same
  // reservation.
  pending.failed = true;
  abandon_download(pending.reservation);
  write_error_line("download of " + address_of(download) + " failed: " + reason + "; nothing was saved as " +
                   pending.reservation.final_path.string());
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
  auto& pending = *static_cast<Pending*>(data);
  at_callback_edge(*pending.downloads->runtime,
                   [&] { fail(download, pending, error != nullptr ? error->message : "unknown error"); });
}

// The engine counts a body that ends before its announced length as a
// finished download.
bool is_cut_short(WebKitDownload* download, std::string& reason) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  const guint64 expected = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  const guint64 received = webkit_download_get_received_data_length(download);
  // A length of 0 is taken as unknown and never counts as cut short. With a known length of 1000,
  // receiving 600 bytes fails the download and receiving 1000 completes it.
  if (expected == 0 || received >= expected) return false;
  reason = "the connection ended early (" + std::to_string(received) + " of " + std::to_string(expected) +
           " bytes received)";
  return true;
}

// After "failed" too, as the last signal of a download.
void on_finished(WebKitDownload* download, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Disconnecting by data first ensures no later emission can reach the Pending deleted below.
  g_signal_handlers_disconnect_by_data(download, pending);
  at_callback_edge(*pending->downloads->runtime, [&] {
    if (pending->failed) return;
    if (std::string reason; is_cut_short(download, reason)) return fail(download, *pending, reason);
    auto saved = complete_download(pending->reservation);
    if (!saved) write_error_line("download of " + address_of(download) + " failed: " + saved.error().message);
  });
  delete pending;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto& downloads = *static_cast<Downloads*>(data);
  return at_callback_edge(*downloads.runtime, TRUE, [&]() -> gboolean {
    const std::string address = address_of(download);
    WebKitWebView* view = webkit_download_get_web_view(download);
    const gchar* page = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    // With no input yet, last_input keeps its default value, which counts as no gesture.
    // Otherwise, input within download_gesture_span before this decision counts as one.
    const bool gesture =
        downloads.last_input != Clock::time_point() && Clock::now() - downloads.last_input <= download_gesture_span;
    if (!download_may_start(*downloads.runtime, {page != nullptr ? page : "", address, gesture})) {
      write_error_line("download of " + address +
                       " refused: a page may save a file of another origin only when "
                       "the user asks for it");
      webkit_download_cancel(download);
      return TRUE;
    }
    auto reservation = reserve_download(user_download_folder(), suggested != nullptr ? suggested : "");
    // WebKit takes the destination as a URI, so the part path is converted. A failed conversion is
    // reported like a failed reservation, and any reserved name is released.
    gchar* uri = reservation ? g_filename_to_uri(reservation->part_path.c_str(), nullptr, nullptr) : nullptr;
    if (uri == nullptr) {
      write_error_line(
          "download of " + address + " failed: " +
          (reservation ? "no address for " + reservation->part_path.string() : reservation.error().message));
      if (reservation) abandon_download(*reservation);
      webkit_download_cancel(download);
      return TRUE;
    }
    // The part is this download's own empty file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    // Pending takes over the reservation. It lives on the heap because it must outlive this
    // callback until finished deletes it.
    auto* pending = new Pending{&downloads, std::move(*reservation)};
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), pending);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), pending);
    return TRUE;
  });
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}  // namespace

void save_downloads(const std::shared_ptr<Runtime>& runtime, WebKitWebContext* context) {
  auto* downloads = new Downloads{runtime.get(), {}};
  for (const char* signal : {"button-press-event", "key-press-event", "touch-event"}) {
    // Hooks are added on the GtkWidget signal itself, so they see input to every widget in the
    // process, not only this context's views.
    g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, on_input, downloads, nullptr);
  }
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), downloads);
}

}  // namespace trellis::detail
