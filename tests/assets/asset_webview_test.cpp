// The embedded entry pages in a real WebKit web view, served through the
// asset protocol under a custom scheme: the policy header must let the
// page's inline theme script run by its hash, and block it without.

#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/asset_protocol.hpp"

namespace manifest {
const EmbeddedAssetTable& crlf_fixture_asset_table();
}

namespace {

constexpr const char* kScheme = "lorivex-test";

struct Served {
  const manifest::EmbeddedAssetTable* table;
  const manifest::AppConfig* config;
};
Served g_served;

void answer(WebKitURISchemeRequest* request, gpointer) {
  auto r = hostkit::serve_embedded_asset(*g_served.table, *g_served.config,
                                         webkit_uri_scheme_request_get_path(request));
  if (!r.ok()) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, r.error_message().c_str());
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  GBytes* bytes = g_bytes_new(r->body.data(), r->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(r->body.size()));
  webkit_uri_scheme_response_set_content_type(response, r->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, r->status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

class AssetWebView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, kScheme, answer, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  }

  // Loads `path` and returns what the page set on its root element.
  std::string load_and_inspect(const std::string& path) {
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    gulong id = g_signal_connect(view, "load-changed",
                                 G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer l) {
                                   if (e == WEBKIT_LOAD_FINISHED)
                                     g_main_loop_quit(static_cast<GMainLoop*>(l));
                                 }),
                                 loop);
    guint timeout = g_timeout_add_seconds(
        20,
        +[](gpointer l) {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                             (std::string(kScheme) + "://localhost" + path).c_str());
    g_main_loop_run(loop);
    g_signal_handler_disconnect(view, id);
    g_source_remove(timeout);

    struct Answer {
      GMainLoop* loop;
      std::string text;
    } answer{loop, "<no answer>"};
    // Module scripts may still be pending when the load is reported: wait
    // for the document's own load event first.
    const char* body =
        "await new Promise(r => document.readyState === 'complete' ? r() :"
        " window.addEventListener('load', r, {once: true}));"
        "return JSON.stringify({theme: document.documentElement.dataset.theme ?? null,"
        " ready: document.documentElement.dataset.lorivexReady ?? null});";
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(view), body, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* a = static_cast<Answer*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value) {
            char* s = jsc_value_to_string(value);
            a->text = s;
            g_free(s);
            g_object_unref(value);
          } else {
            a->text = error->message;
            g_error_free(error);
          }
          g_main_loop_quit(a->loop);
        },
        &answer);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    gtk_widget_destroy(window);
    return answer.text;
  }
};

manifest::AppConfig config_with(manifest::CspUnmodifiedDirectives unmodified) {
  manifest::AppConfig c;
  c.csp = {{"default-src", "'self'"},
           {"object-src", "'none'"},
           {"script-src", "'self' 'wasm-unsafe-eval'"},
           {"style-src", "'self' 'unsafe-inline'"}};
  c.cspUnmodifiedDirectives = std::move(unmodified);
  return c;
}

TEST_F(AssetWebView, ThemeScriptRunsByItsHashAndIsBlockedWithout) {
  const auto allowed = config_with(std::vector<std::string>{"style-src"});
  const auto untouched = config_with(true);
  struct Case {
    const manifest::AppConfig* config;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {&allowed, "/", R"({"theme":"system","ready":"true"})"},
      {&allowed, "/admin", R"({"theme":"system","ready":"true"})"},
      {&allowed, "/s/share-token", R"({"theme":"system","ready":"true"})"},
      // No hash in script-src: the inline script is refused, the file still loads.
      {&untouched, "/", R"({"theme":null,"ready":"true"})"},
  };
  for (const Case& c : cases) {
    g_served = {&manifest::program_asset_table(), c.config};
    EXPECT_EQ(load_and_inspect(c.path), c.expected) << c.path;
  }
}

// The web view hashes an inline script after its HTML parser has made CRLF
// and lone CR into LF and NUL into U+FFFD: the build's digest must be of
// that text, or a page saved with CRLF line ends blocks its own script.
TEST_F(AssetWebView, InlineScriptOfACrlfPageRunsByItsDigest) {
  const auto config = config_with(std::vector<std::string>{"style-src"});
  g_served = {&manifest::crlf_fixture_asset_table(), &config};
  EXPECT_EQ(load_and_inspect("/"), R"({"theme":"crlf","ready":"true"})");
}

}  // namespace
