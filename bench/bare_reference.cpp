// The reference the host is measured against: GTK 3 and WebKitGTK with one
// undecorated window of the host's size and one custom scheme that serves
// the entry pages straight from a folder. No host logic: no manifest, no
// single-instance check, no plugins, no command channel.
//
//   bare_reference [--no-sandbox] <folder> [entry-path]
//
// Like the host, the web process runs in WebKit's sandbox unless
// --no-sandbox is given, so both pay for it alike.
//
// Console messages go to stdout (as the host does with
// LORIVEX_LOG_CONSOLE=1), so the same page line marks the finished load for
// both programs. The program also prints its own figure once WebKit reports
// the load finished, and runs until it is closed or killed.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const auto g_started = std::chrono::steady_clock::now();
std::string g_root;

const char* content_type_for(const std::string& path) {
  auto ends_with = [&](const char* suffix) {
    const std::string s(suffix);
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  // Only plain relative names: the folder is the whole origin.
  if (path.find("..") != std::string::npos) path = "/index.html";
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents((g_root + path).c_str(), &contents, &length, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, length, g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length),
                                   content_type_for(path));
  g_object_unref(stream);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_started)
          .count();
  std::printf("bare: load finished after %.1f ms\n", ms);
  std::fflush(stdout);
  gtk_widget_show_all(GTK_WIDGET(window));
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int first = 1;
  const bool sandbox = !(argc > 1 && std::string(argv[1]) == "--no-sandbox");
  if (!sandbox) ++first;
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--no-sandbox] <folder> [entry-path]\n", argv[0]);
    return 2;
  }
  g_root = argv[first];
  const std::string entry = argc > first + 1 ? argv[first + 1] : "/index.html";

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, sandbox);
  webkit_web_context_register_uri_scheme(context, "hostkit", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "hostkit");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "hostkit");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_object_unref(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Shown once loaded, like the host's window.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("hostkit://localhost" + entry).c_str());

  gtk_main();
  return 0;
}
