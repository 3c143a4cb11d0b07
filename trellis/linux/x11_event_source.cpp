/*
 * A custom GSource watches an X connection's socket for input and also asks a ready hook, since
 * Xlib may already hold queued events the socket no longer signals. prepare asks ready before the
 * poll. check looks at the fd's returned events, then asks ready again. dispatch runs the dispatch
 * hook and keeps the source attached. The hooks live on the heap and are deleted in finalize.
 */
#include "trellis/linux/x11_event_source.hpp"

#include <glib.h>

#include <memory>
#include <utility>

namespace trellis::detail {

namespace {

struct Hooks {
  std::function<bool()> ready;
  std::function<void()> dispatch;
};

struct XSource {
  GSource base;  // first: GLib hands back a GSource*
  Hooks* hooks;
  gpointer fd_tag;
};

gboolean prepare_source(GSource* source, gint* timeout) {
  *timeout = -1;
  return reinterpret_cast<XSource*>(source)->hooks->ready() ? TRUE : FALSE;
}

gboolean check_source(GSource* source) {
  auto* self = reinterpret_cast<XSource*>(source);
  // Input on the socket is enough to dispatch, without asking ready.
  if ((g_source_query_unix_fd(source, self->fd_tag) & G_IO_IN) != 0) return TRUE;
  return self->hooks->ready() ? TRUE : FALSE;
}

gboolean dispatch_source(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<XSource*>(source)->hooks->dispatch();
  // Keeps the source attached, so it serves for as long as the context runs.
  return G_SOURCE_CONTINUE;
}

void finalize_source(GSource* source) { delete reinterpret_cast<XSource*>(source)->hooks; }

GSourceFuncs source_funcs = {prepare_source, check_source, dispatch_source, finalize_source, nullptr, nullptr};

}  // namespace

void attach_x11_event_source(Display* display, std::function<bool()> ready, std::function<void()> dispatch) {
  GSource* source = g_source_new(&source_funcs, sizeof(XSource));
  auto* self = reinterpret_cast<XSource*>(source);
  self->hooks = new Hooks{std::move(ready), std::move(dispatch)};
  self->fd_tag = g_source_add_unix_fd(source, ConnectionNumber(display), G_IO_IN);
  g_source_set_name(source, "x11-global-shortcut");
  g_source_attach(source, nullptr);
  g_source_unref(source);  // the context keeps it
}

}  // namespace trellis::detail
