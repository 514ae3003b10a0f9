// The reference: a bare WebKitGTK window with one custom scheme that serves
// the benchmark page and a second one that answers the page's fetch POSTs
// with a fixed JSON (or the size of a raw body). The page sends the same
// fetch as our channel (another scheme than the page's, the same method,
// body and headers) and runs the same measurement; the result is printed as
// one JSON line.
//
// Its web context is made as the program makes its own: web data in folders
// of this user's (here under the XDG folders, which the benchmark points at
// a fresh home) and the web process in WebKit's sandbox, so both pay the
// same for it.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ipc_bench_script.hpp"

namespace {

std::string g_page;

constexpr char kPageOrigin[] = "bare://localhost";

void answer(WebKitURISchemeRequest* request, const std::string& type, std::string body,
            bool cross_origin = false) {
  auto* text = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  if (cross_origin) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

size_t body_size(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return 0;
  std::vector<uint8_t> body;
  uint8_t chunk[65536];
  gssize n;
  while ((n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0)
    body.insert(body.end(), chunk, chunk + n);
  g_object_unref(stream);
  return body.size();
}

void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  answer(request, "text/html", g_page);
}

void on_command_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/bench_sink") {
    answer(request, "application/json", "{\"size\":" + std::to_string(body_size(request)) + "}",
           true);
  } else {
    (void)body_size(request);
    answer(request, "application/json", "\"0.3.1-beta\"", true);
  }
}

void on_measured(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value) {
    char* json = jsc_value_to_json(value, 0);
    std::printf("%s\n", json);
    g_free(json);
    g_object_unref(value);
  } else {
    std::printf("{\"error\":\"%s\"}\n", error->message);
    g_error_free(error);
  }
  std::fflush(stdout);
  gtk_main_quit();
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const std::string key = "'Hostkit-Invoke-Key': '0123456789abcdefghij'";
  const std::string script = ipc_bench::measurement_script(
      "fetch('bareipc://localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: "
      "JSON.stringify({}), headers: {'Content-Type': 'application/json', " +
          key + "}}).then(r => r.json())",
      "fetch('bareipc://localhost/bench_sink', {method: 'POST', body: bytes, headers: "
      "{'Content-Type': 'application/octet-stream', " +
          key + "}}).then(r => r.json())");
  webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, on_measured, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <page.html>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  g_page = text.str();
  gtk_init(&argc, &argv);

  const std::string data = std::string(g_get_user_config_dir()) + "/lorivex-bare-webview/webview";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/lorivex-bare-webview";
  for (const auto& folder : {data, cache}) g_mkdir_with_parents(folder.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bare", on_page_request, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "bareipc", on_command_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"bare", "bareipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, "bare://localhost/");
  gtk_main();
  return 0;
}
