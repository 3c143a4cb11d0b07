// The floor the benchmarks compare the program against: the least a GTK 3 +
// WebKitGTK program does to show one page. One window, one web view, the page
// given on the command line, a line on standard output when the first load
// finishes.
//
//   minimal_webview URL [--size WxH] [--storage NAME] [--reply-handler NAME] [--user-script FILE]...
//
// --storage keeps the page's storage as a program hosting it must: cookies
// (in SQLite), local storage, IndexedDB and the cache on disk, in the folders
// NAME of XDG_DATA_HOME and XDG_CACHE_HOME. Without it the page gets the
// engine's default data manager, which keeps no cookies.
//
// --reply-handler registers a script message handler with reply under NAME
// that answers every message at once with a small fixed JSON text.
// --user-script injects the file's text at document start of the top frame;
// it may be given more than once, the files run in that order.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  const char* url = nullptr;
  int width = 1100;
  int height = 760;
  const char* reply_handler = nullptr;
  const char* storage = nullptr;
  std::vector<const char*> user_scripts;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--size" && has_value) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2) return false;
    } else if (arg == "--storage" && has_value && argv[i + 1][0] != '\0') {
      options.storage = argv[++i];
    } else if (arg == "--reply-handler" && has_value) {
      options.reply_handler = argv[++i];
    } else if (arg == "--user-script" && has_value) {
      options.user_scripts.push_back(argv[++i]);
    } else if (options.url == nullptr && !arg.starts_with("--")) {
      options.url = argv[i];
    } else {
      return false;
    }
  }
  return options.url != nullptr;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* reported = static_cast<bool*>(data);
  if (event != WEBKIT_LOAD_FINISHED || *reported) return;
  *reported = true;
  std::printf("first load finished %.3f ms\n", static_cast<double>(g_get_monotonic_time()) / 1000.0);
  std::fflush(stdout);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  // A string is the cheapest value to hand back; the page may parse it.
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s URL [--size WxH] [--storage NAME] [--reply-handler NAME] [--user-script FILE]...\n",
                 argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (options.reply_handler != nullptr) {
    const std::string signal = std::string("script-message-with-reply-received::") + options.reply_handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, options.reply_handler, nullptr);
  }
  for (const char* user_script : options.user_scripts) {
    gchar* source = nullptr;
    GError* error = nullptr;
    if (g_file_get_contents(user_script, &source, nullptr, &error) == FALSE) {
      std::fprintf(stderr, "cannot read %s: %s\n", user_script, error->message);
      return 2;
    }
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_free(source);
  }

  WebKitWebContext* context = nullptr;
  if (options.storage != nullptr) {
    gchar* data = g_build_filename(g_get_user_data_dir(), options.storage, nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), options.storage, nullptr);
    gchar* cookies = g_build_filename(data, "cookies.sqlite", nullptr);
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    g_free(cookies);
    g_free(cache);
    g_free(data);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "web-context",
                                            context != nullptr ? context : webkit_web_context_get_default(), nullptr));
  g_object_unref(content);
  if (context != nullptr) g_object_unref(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal webview");
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  bool reported = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &reported);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, options.url);
  gtk_main();
  return 0;
}
