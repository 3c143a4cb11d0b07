/*
 * Makes a program window: a GTK toplevel holding one WebKit view, its WindowState kept under its
 * label in the engine's windows, and the view's context, page channel, permissions and
 * notifications set up. All the handlers of a window share one heap Binding, freed with the
 * window's destroy handler. The handlers turn GTK and WebKit signals into window and page-load
 * events, clean up and end the application when the last window goes, reload the start address
 * after the web process ends, and route new-window requests through the window's handler. A new
 * window is decided in decide-policy and the engine then asks for the view in create;
 * new_window_approved carries the answer between the two, so the handler is asked once per
 * request.
 */
#include "trellis/app/window_builder.hpp"

#include <gdk/gdkx.h>

#include "trellis/app/callback_edge.hpp"
#include "trellis/gtk/page_channel.hpp"
#include "trellis/gtk/engine.hpp"
#include "trellis/gtk/page_notifications.hpp"
#include "trellis/gtk/permission_requests.hpp"
#include "trellis/gtk/web_context.hpp"
#include "trellis/app/window_build_steps.hpp"
#include "trellis/page/new_window_gate.hpp"
#include "trellis/page/view_can_show.hpp"

namespace trellis {

namespace {

using detail::Runtime;
using detail::WindowState;
using melvo_context::WindowSettings;

// What the signal handlers of one window need: the runtime and the label.
struct Binding {
  std::shared_ptr<Runtime> runtime;
  std::string label;
  // Set in on_decide_policy when a new-window action is allowed, and consumed by the next
  // on_create.
  bool new_window_approved = false;  // a use() decision, so the next create is allowed
};

// Null once on_destroy has erased the window, so handlers that run late find nothing.
WindowState* state_of(Binding& binding) {
  auto& windows = binding.runtime->engine->windows;
  auto it = windows.find(binding.label);
  return it == windows.end() ? nullptr : &it->second;
}

void emit_window_event(Binding& binding, WindowEvent& event) {
  App app(binding.runtime);
  Window window(app, binding.label);
  // Every listener gets the same event, so one that prevents closing is seen by on_delete after
  // all have run.
  for (const auto& listener : binding.runtime->hooks.window_event_listeners) listener(window, event);
}

gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  return detail::at_callback_edge(*binding.runtime, TRUE, [&]() -> gboolean {
    WindowEvent event;
    event.kind = WindowEvent::Kind::CloseRequested;
    emit_window_event(binding, event);
    // TRUE stops GTK's own handling, which would destroy the window; it is destroyed here only
    // when no listener prevented it.
    if (event.close_prevented()) return TRUE;
    gtk_widget_destroy(widget);
    return TRUE;
  });
}

gboolean on_focus(GtkWidget*, GdkEventFocus* focus, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  detail::at_callback_edge(*binding.runtime, [&] {
    WindowEvent event;
    // One handler serves focus-in and focus-out; the event's in field tells them apart.
    event.kind = focus->in != 0 ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused;
    emit_window_event(binding, event);
  });
  // FALSE lets GTK's own focus handling go on.
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  // A local copy of the runtime pointer, so it stays usable to the end of this function whatever
  // the listeners do.
  auto runtime = binding.runtime;
  detail::at_callback_edge(*runtime, [&] {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Destroyed;
    emit_window_event(binding, event);
  });
  // The window's state, its unanswered page calls and its label go before the exit check, so the
  // check sees this window gone.
  runtime->engine->windows.erase(binding.label);
  runtime->engine->unanswered.forget(binding.label);
  runtime->window_labels.erase(binding.label);
  // With its last window gone the application has nothing left to show.
  if (runtime->window_labels.empty() && !runtime->halted.load()) App(runtime).exit(0);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  // A committed load is a new document: the old page's listeners and unanswered calls are dropped
  // before any event for the new page is reported.
  if (load_event == WEBKIT_LOAD_COMMITTED) detail::page_channel_page_changed(*binding.runtime, binding.label);
  // Only the start and the end of a load are reported; committed and redirected are not.
  if (load_event != WEBKIT_LOAD_STARTED && load_event != WEBKIT_LOAD_FINISHED) return;
  WindowState* state = state_of(binding);
  if (state == nullptr) return;
  PageLoadEvent event;
  if (load_event == WEBKIT_LOAD_STARTED) {
    event.kind = PageLoadEvent::Kind::Started;
    // The restart bookkeeping is done for every start and finish, even when no page-load hook is
    // set.
    event.restart = detail::restart_load_started(state->restart);
  } else {
    event.kind = PageLoadEvent::Kind::Finished;
    detail::restart_load_finished(state->restart);
  }
  detail::at_callback_edge(*binding.runtime, [&] {
    const auto& hook = binding.runtime->hooks.page_load;
    const char* uri = webkit_web_view_get_uri(view);
    // No event is sent without a hook, or for an address GLib does not parse.
    if (!hook || uri == nullptr || !g_uri_is_valid(uri, G_URI_FLAGS_NONE, nullptr)) return;
    event.url = uri;
    hook(Window(App(binding.runtime), binding.label), event);
  });
}

// The web process behind the page ended: the page, its calls and its
// listeners are gone, and the window would keep its last picture for good.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  detail::at_callback_edge(*binding.runtime, [&] {
    detail::page_channel_page_changed(*binding.runtime, binding.label);
    WindowState* state = state_of(binding);
    // The page channel is reset first, then the start address is loaded again if
    // restart_after_process_end allows it.
    if (state != nullptr && detail::restart_after_process_end(state->restart)) {
      webkit_web_view_load_uri(view, state->start_address.c_str());
    }
  });
}

// Asks the window's handler about a new window. A request that the page may
// not make by itself, or whose address does not parse, is refused without
// asking.
NewWindowResponse ask_new_window(Binding& binding, WebKitNavigationAction* action) {
  WindowState* state = state_of(binding);
  // A window without a new-window handler refuses every request.
  if (state == nullptr || !state->new_window) return NewWindowResponse::Deny;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (request == nullptr) return NewWindowResponse::Deny;
  // The engine names the asking document only in the request's referrer
  // (its origin, or nothing under a no-referrer policy).
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  // No Referer header leaves the source's referrer empty, as under a no-referrer policy.
  const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const detail::NewWindowSource source{state->page_is_local, referrer != nullptr ? referrer : "",
                                       webkit_navigation_action_is_user_gesture(action) != FALSE};
  // The gate weighs whether the page is local, its referrer and whether a user gesture lies behind
  // the request; a request it stops never reaches the handler.
  if (!detail::new_window_may_reach_handler(*binding.runtime, source)) return NewWindowResponse::Deny;
  const char* uri = webkit_uri_request_get_uri(request);
  GUri* parsed = uri != nullptr ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (parsed == nullptr) return NewWindowResponse::Deny;
  NewWindowRequest asked;
  // The handler gets the address as GLib writes it back out, not the engine's text.
  char* text = g_uri_to_string(parsed);
  asked.url = text;
  g_free(text);
  asked.scheme = g_uri_get_scheme(parsed);  // GLib lower-cases it
  g_uri_unref(parsed);
  return state->new_window(asked);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  return detail::at_callback_edge(*binding.runtime, static_cast<GtkWidget*>(nullptr), [&]() -> GtkWidget* {
    // The flag is cleared whatever happens next, so an approval serves one create only.
    const bool approved = std::exchange(binding.new_window_approved, false);
    // Already approved in decide-policy: not asked twice. A create with no approval before it is
    // asked here.
    if (!approved && ask_new_window(binding, action) != NewWindowResponse::Allow) return nullptr;
    // Allowed: the engine gets a plain window of its own for the page.
    GtkWidget* child = webkit_web_view_new_with_related_view(view);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), child);
    // The window is shown when the engine says the page is ready, and destroyed when the page
    // closes itself.
    g_signal_connect_swapped(child, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
    g_signal_connect_swapped(child, "close", G_CALLBACK(gtk_widget_destroy), window);
    return child;
  });
}

// A link clicked with the middle button, or with Ctrl or Shift held, asks for
// a new window as a link with target "_blank" does; the engine reports it as
// an ordinary navigation.
bool link_click_for_new_window(WebKitNavigationAction* action) {
  // Only link clicks count: a form or a script navigation with Ctrl held goes on as an ordinary
  // navigation.
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  // Button 2 is the middle button in GDK's numbering.
  return webkit_navigation_action_get_mouse_button(action) == 2 ||
         (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Other decisions, such as responses, are left to the engine.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    return FALSE;
  }
  auto& binding = *static_cast<Binding*>(data);
  return detail::at_callback_edge(*binding.runtime, FALSE, [&]() -> gboolean {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const bool link_click = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
    // An ordinary navigation is only checked for whether the view can show its address.
    if (link_click && !link_click_for_new_window(action)) {
      // An address the view cannot show would only put the engine's error
      // page in place of the front end. The engine does not say which frame
      // navigates; a frame keeps its page the same way.
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
      // No address, or one the view can show: FALSE lets the engine go on as usual.
      if (uri == nullptr || detail::view_can_show(*binding.runtime, uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (ask_new_window(binding, action) == NewWindowResponse::Allow) {
      // Allowed, such a click goes where it points, in this window.
      if (link_click) return FALSE;
      // A true new-window action: the engine follows with create, where this flag spares a second
      // question.
      binding.new_window_approved = true;
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  });
}

gboolean on_zoom_key(GtkWidget*, GdkEventKey* key, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  // Only Ctrl combinations are zoom keys; any other key goes on to the page.
  if ((key->state & GDK_CONTROL_MASK) == 0) return FALSE;
  const double level = webkit_web_view_get_zoom_level(view);
  switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      // Each step is 0.1, with no upper bound here.
      webkit_web_view_set_zoom_level(view, level + 0.1);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      // Zooming out stops once the level is no more than 0.2: 0.25 goes to 0.15, and 0.15 stays.
      webkit_web_view_set_zoom_level(view, level > 0.2 ? level - 0.1 : level);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(view, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

GdkRGBA to_rgba(const melvo_context::Colour& colour) {
  // Channels of 0 to 255 become GDK's 0 to 1: 255 gives 1.0, 128 about 0.502.
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

void apply_engine_settings(WebKitWebView* view, const WindowSettings& s) {
  WebKitSettings* engine = webkit_web_view_get_settings(view);
  if (s.user_agent_text) webkit_settings_set_user_agent(engine, s.user_agent_text->c_str());
  // Every window.open becomes a request that the window's new-window handler
  // decides, with or without a click behind it; the engine's popup blocker
  // would drop some before the handler saw them.
  webkit_settings_set_javascript_can_open_windows_automatically(engine, TRUE);
#ifdef NDEBUG
  constexpr bool developer_default = false;
#else
  // Without a setting, developer tools are on in builds without NDEBUG and off in release builds.
  constexpr bool developer_default = true;
#endif
  webkit_settings_set_enable_developer_extras(engine, s.developer_tools.value_or(developer_default) ? TRUE : FALSE);
  webkit_settings_set_enable_javascript(engine, s.scripts_disabled ? FALSE : TRUE);
  // A voice front end plays and captures sound as soon as it loads; calls
  // need WebRTC wherever the engine was built with it.
  webkit_settings_set_media_playback_requires_user_gesture(engine, FALSE);
  webkit_settings_set_enable_media_stream(engine, TRUE);
  // Both calls are made with TRUE; a build without these features has no use for them.
  webkit_settings_set_enable_webrtc(engine, TRUE);
  if (s.transparent_background) {
    // A transparent background wins over a background colour when both are set.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  } else if (s.background_colour) {
    const GdkRGBA colour = to_rgba(*s.background_colour);
    webkit_web_view_set_background_color(view, &colour);
  }
}

void apply_window_settings(GtkWindow* window, WebKitWebView* view, const WindowSettings& s, const App& app) {
  // Without a caption the title is the application's name, or empty when none is set.
  gtk_window_set_title(window, s.caption ? s.caption->c_str() : app.settings().app_name.value_or("").c_str());
  gtk_window_set_default_size(window, static_cast<gint>(s.initial_width), static_cast<gint>(s.initial_height));
  // The content area's least size is the web view's least size.
  if (s.minimum_width || s.minimum_height) {
    // -1 leaves that side unconstrained: a minimum width alone gives a request of width by -1.
    gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<gint>(s.minimum_width.value_or(-1)),
                                static_cast<gint>(s.minimum_height.value_or(-1)));
  }
  if (s.maximum_width || s.maximum_height) {
    GdkGeometry geometry{};
    // A side left unset gets G_MAXSHORT, so a maximum width alone still sets both hints.
    geometry.max_width = static_cast<gint>(s.maximum_width.value_or(G_MAXSHORT));
    geometry.max_height = static_cast<gint>(s.maximum_height.value_or(G_MAXSHORT));
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MAX_SIZE);
  }
  gtk_window_set_resizable(window, s.user_resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window, s.can_close ? TRUE : FALSE);
  gtk_window_set_decorated(window, s.native_frame ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, s.starts_focused ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, s.can_take_focus ? TRUE : FALSE);
  gtk_window_set_keep_above(window, s.keep_on_top ? TRUE : FALSE);
  gtk_window_set_keep_below(window, s.keep_at_bottom ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, s.hide_from_taskbar ? TRUE : FALSE);
  if (s.on_all_workspaces) gtk_window_stick(window);
  if (s.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // The window is moved only when both coordinates are given.
  if (s.position_x && s.position_y) {
    gtk_window_move(window, static_cast<gint>(*s.position_x), static_cast<gint>(*s.position_y));
  }
  if (s.starts_maximized) gtk_window_maximize(window);
  if (s.starts_fullscreen) gtk_window_fullscreen(window);
  if (s.colour_theme) {
    // This setting is GTK's default for the whole process, so it changes every window's theme, not
    // only this one's.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *s.colour_theme == melvo_context::ColourTheme::Dark ? TRUE : FALSE, nullptr);
  }
  if (s.transparent_background) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    // Without an RGBA visual the window keeps its default one; it is made app-paintable in both
    // cases.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
  if (s.native_class_name) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window, s.native_class_name->c_str(), s.native_class_name->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (!s.file_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view));
  // The view is the handler's data, so the zoom keys act on this window's page.
  if (s.zoom_keys) g_signal_connect(window, "key-press-event", G_CALLBACK(on_zoom_key), view);
}

// The program icon in each of its sizes, for the window manager to choose.
void apply_window_icons(GtkWindow* window, const std::vector<melvo_context::IconImage>& icons) {
  GList* pixbufs = nullptr;
  for (const auto& icon : icons) {
    // An icon is used only when its bytes are exactly width × height × 4: 16 × 16 needs 1024
    // bytes, and any other size is skipped.
    if (icon.width == 0 || icon.height == 0 || icon.pixels.size() != std::size_t{icon.width} * icon.height * 4) {
      continue;
    }
    // The constant pixels are straight-alpha RGBA, as GdkPixbuf keeps them.
    GBytes* bytes = g_bytes_new_static(icon.pixels.data(), icon.pixels.size());
    pixbufs = g_list_append(pixbufs, gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                               static_cast<int>(icon.width),
                                                               static_cast<int>(icon.height),
                                                               static_cast<int>(icon.width * 4)));
    g_bytes_unref(bytes);
  }
  // With no usable icon the window keeps its default.
  if (pixbufs == nullptr) return;
  gtk_window_set_icon_list(window, pixbufs);
  // GTK takes its own references to the pixbufs, so the list and these ones are freed.
  g_list_free_full(pixbufs, g_object_unref);
}

// The window manager offers only the actions the settings allow.
void on_realize(GtkWidget* widget, gpointer data) {
  // The data is the settings inside the window's map entry; std::map keeps that address until
  // on_destroy erases it.
  const auto& s = *static_cast<const WindowSettings*>(data);
  // With all three allowed, the window manager's defaults stay.
  if (s.can_maximize && s.can_minimize && s.can_close) return;
  // Moving and resizing are always offered: can_minimize false alone gives move, resize, maximize
  // and close.
  int functions = GDK_FUNC_MOVE | GDK_FUNC_RESIZE;
  if (s.can_maximize) functions |= GDK_FUNC_MAXIMIZE;
  if (s.can_minimize) functions |= GDK_FUNC_MINIMIZE;
  if (s.can_close) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

}  // namespace

std::expected<Window, Error> WindowBuilder::build() && {
  auto runtime = app_.runtime();
  const std::string label = settings_.window_label;
  auto address = detail::prepare_window(app_, settings_);
  // Nothing is made when the window cannot be prepared: the error goes straight back.
  if (!address) return std::unexpected(address.error());

  WebKitWebContext* context = detail::create_web_context(runtime, settings_);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The page channel goes into the content manager before any view uses it, so its scripts reach
  // the first page.
  detail::install_page_channel(runtime, label, content);
  // Sound may play before the user has touched the page.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "website-policies", policies, nullptr));
  // The view holds its own references to policies, context and content manager, so these are let
  // go here.
  g_object_unref(policies);
  g_object_unref(context);
  g_object_unref(content);
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // The state is filled before any setting is applied or handler connected, since those read it
  // from the map.
  auto& state = runtime->engine->windows[label];
  runtime->window_labels.insert(label);
  state.window = window;
  state.view = view;
  state.settings = std::move(settings_);
  state.new_window = std::move(new_window_);
  state.start_address = *address;

  apply_engine_settings(view, state.settings);
  apply_window_settings(window, view, state.settings, app_);
  apply_window_icons(window, runtime->context.window_icons);

  auto* binding = new Binding{runtime, label};
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), binding);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), binding);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), binding);
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), binding,
                        [](gpointer p, GClosure*) { delete static_cast<Binding*>(p); }, G_CONNECT_DEFAULT);
  // The address of state.settings, not of the moved-from settings_.
  g_signal_connect(window, "realize", G_CALLBACK(on_realize), &state.settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), binding);
  g_signal_connect(view, "create", G_CALLBACK(on_create), binding);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), binding);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), binding);
  detail::answer_permission_requests(runtime, view);
  detail::show_page_notifications(runtime, label, view);

  gtk_widget_show(GTK_WIDGET(view));
  // A hidden window is still realized, so on_realize applies its actions and it has a GDK window
  // for later calls.
  if (state.settings.starts_visible) {
    gtk_widget_show(GTK_WIDGET(window));
  } else {
    gtk_widget_realize(GTK_WIDGET(window));
  }
  // Loading comes last, after every handler is connected, so the first load's events are seen.
  webkit_web_view_load_uri(view, address->c_str());
  return Window(app_, label);
}

}  // namespace trellis
