// The GTK 3 + WebKitGTK back end of the shell's windowing.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "backends/gtk/command_bridge.hpp"
#include "backends/gtk/gtk_dialogs.hpp"
#include "backends/gtk/gtk_gui.hpp"
#include "backends/gtk/gtk_window.hpp"
#include "backends/gtk/main_thread.hpp"
#include "backends/gtk/request_body.hpp"
#include "backends/gtk/system_theme.hpp"
#include "platform/folders.hpp"
#include "platform/linux/home_folder.hpp"
#include "platform/linux/large_blocks.hpp"
#include "platform/linux/private_folder.hpp"

namespace gtk {
namespace {

using hostkit::Gui;
using hostkit::GuiEvents;
using hostkit::SchemeHandler;
using hostkit::SchemeRequest;
using hostkit::SchemeResponder;
using hostkit::SchemeResponse;
using hostkit::WebviewOptions;

struct SchemeEntry {
  std::string scheme;
  SchemeHandler handler;
};

// A scheme request kept alive until its one answer.
struct PendingRequest {
  explicit PendingRequest(WebKitURISchemeRequest* r)
      : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  ~PendingRequest() { g_object_unref(request); }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  WebKitURISchemeRequest* request;
};

// What the request says its body's length is: Content-Length, or else what
// the page declares (WebKit sends no Content-Length with a custom scheme's
// requests).
std::optional<uint64_t> declared_body_length(SoupMessageHeaders* headers) {
  if (!headers) return std::nullopt;
  for (const char* name : {"Content-Length", hostkit::kBodyLengthHeader}) {
    if (const char* value = soup_message_headers_get_one(headers, name))
      return parse_declared_length(value);
  }
  return std::nullopt;
}

void read_body(WebKitURISchemeRequest* request, SoupMessageHeaders* headers, SchemeRequest& req) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return;
  auto body = read_request_body(stream, declared_body_length(headers));
  g_object_unref(stream);
  if (body) {
    req.body = std::move(*body);
  } else {
    req.body_error = body.error_message();
  }
}

void finish(const std::shared_ptr<PendingRequest>& pending, SchemeResponse response) {
  auto* bytes = new std::vector<uint8_t>(std::move(response.body));
  GBytes* gbytes = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gbytes)));
  webkit_uri_scheme_response_set_status(reply, response.status, nullptr);
  if (!response.content_type.empty())
    webkit_uri_scheme_response_set_content_type(reply, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The type set above decides how the page reads the body; the header is
  // what the page's script sees (fetch(...).headers).
  if (!response.content_type.empty())
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  // The request keeps what it needs of the reply; ours is released here, or
  // the reply and its whole body would stay for the rest of the run.
  webkit_uri_scheme_request_finish_with_response(pending->request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* entry = static_cast<SchemeEntry*>(data);
  SchemeRequest req;
  if (const char* m = webkit_uri_scheme_request_get_http_method(request)) req.method = m;
  if (const char* u = webkit_uri_scheme_request_get_uri(request)) req.url = u;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, headers);
    const char *name, *value;
    while (soup_message_headers_iter_next(&it, &name, &value))
      req.headers.insert_or_assign(name, value);
  }
  read_body(request, headers, req);
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request))
    describe_caller(view, req);
  auto pending = std::make_shared<PendingRequest>(request);
  auto answered = std::make_shared<std::once_flag>();
  SchemeResponder respond = [pending, answered](SchemeResponse response) {
    std::call_once(*answered, [&] {
      if (on_main_thread()) {
        finish(pending, std::move(response));
      } else {
        post_to_main([pending, response = std::move(response)]() mutable {
          finish(pending, std::move(response));
        });
      }
    });
  };
  entry->handler(std::move(req), std::move(respond));
}

struct WebFolders {
  std::filesystem::path data;   // what pages store: local storage, cookies
  std::filesystem::path cache;  // the HTTP cache: the pages' addresses and answers
};

// Folders of this user that nobody else may enter: the data under the
// configuration folder, the cache under the cache folder.
util::Result<WebFolders> private_web_folders(const std::string& identifier) {
  auto config = platform::config_dir(identifier);
  if (!config) return config.error();
  auto cache = platform::linux_impl::cache_dir(identifier);
  if (!cache) return cache.error();
  WebFolders folders{*config / "webview", *cache};
  for (const auto& folder : {folders.data, folders.cache}) {
    if (auto made = platform::linux_impl::ensure_private_folder(folder); !made) return made.error();
  }
  return folders;
}

// When the private folders cannot be had, the web view writes nothing to
// disk rather than use a folder that others share.
WebKitWebsiteDataManager* website_data_manager(const std::string& identifier) {
  const auto folders = private_web_folders(identifier);
  if (!folders) {
    std::fprintf(stderr, "lorivex: %s; the web view keeps its data in memory only\n",
                 folders.error_message().c_str());
    return webkit_website_data_manager_new_ephemeral();
  }
  return webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                         "base-cache-directory", folders->cache.c_str(), nullptr);
}

class GtkGui final : public Gui {
 public:
  explicit GtkGui(const std::string& identifier) {
    WebKitWebsiteDataManager* data = website_data_manager(identifier);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    // A session that ends (logout, shutdown) sends SIGTERM or SIGHUP: end
    // the loop as closing the last window does, so the exit work (the
    // geometry file, the single-instance lock) still runs.
    for (int signal : {SIGTERM, SIGHUP})
      end_signal_sources_.push_back(g_unix_signal_add(signal, on_end_signal, this));
    on_system_theme_changed([this](manifest::Theme theme) {
      std::erase_if(windows_, [](const auto& window) { return window.expired(); });
      for (const auto& window : windows_) {
        if (auto alive = window.lock()) alive->system_theme_changed(theme);
      }
    });
  }

  ~GtkGui() override {
    stop_catching_end_signals();
    on_system_theme_changed(nullptr);
    g_object_unref(context_);
  }

  void set_events(GuiEvents events) override { events_ = std::move(events); }

  void register_scheme(const std::string& scheme, SchemeHandler handler) override {
    expect_main_thread("register_scheme");
    auto entry = std::make_unique<SchemeEntry>(SchemeEntry{scheme, std::move(handler)});
    webkit_web_context_register_uri_scheme(context_, scheme.c_str(), on_scheme_request, entry.get(),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    schemes_.push_back(std::move(entry));
  }

  util::Result<std::shared_ptr<hostkit::Window>> create_window(
      const manifest::WindowSettings& settings, const WebviewOptions& options) override {
    expect_main_thread("create_window");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!options.init_script.empty()) {
      WebKitUserScript* script =
          webkit_user_script_new(options.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(web_settings, !settings.javascriptDisabled);
    webkit_settings_set_enable_developer_extras(web_settings, settings.devtools.value_or(false));
    webkit_settings_set_javascript_can_access_clipboard(web_settings, TRUE);
    // A page that is left ends: the shell drops what it registered, so one
    // kept for going back would come back believing it still listened.
    webkit_settings_set_enable_page_cache(web_settings, FALSE);
    if (settings.userAgent)
      webkit_settings_set_user_agent(web_settings, settings.userAgent->c_str());
    // For diagnosing the page (and for tests): console messages to stdout.
    if (const char* log = std::getenv("LORIVEX_LOG_CONSOLE"); log && *log == '1')
      webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, TRUE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                              "user-content-manager", content, "settings",
                                              web_settings, nullptr));
    g_object_unref(content);
    g_object_unref(web_settings);
    g_object_set_data_full(G_OBJECT(view), "hostkit-label", g_strdup(settings.label.c_str()),
                           g_free);
    if (!options.command_bridge_script.empty()) {
      for (const auto& entry : schemes_) {
        if (entry->scheme == options.command_bridge_scheme)
          install_command_bridge(view, options.command_bridge_script, entry->handler);
      }
    }

    auto window = std::make_shared<GtkHostWindow>(settings, view, &events_);
    window->attach_signals();
    windows_.push_back(window);
    if (options.icon && options.icon->width > 0 && options.icon->height > 0) {
      auto* pixels = new std::vector<uint8_t>(options.icon->rgba);
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
          pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(options.icon->width),
          static_cast<int>(options.icon->height), static_cast<int>(options.icon->width * 4),
          [](guchar*, gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, pixels);
      gtk_window_set_icon(window->gtk_window(), pixbuf);
      g_object_unref(pixbuf);
    }
    if (!options.start_url.empty()) webkit_web_view_load_uri(view, options.start_url.c_str());
    return std::shared_ptr<hostkit::Window>(window);
  }

  int run() override {
    expect_main_thread("the event loop");
    gtk_main();
    // Should the exit work hang, a second signal ends the process at once.
    stop_catching_end_signals();
    return exit_code_;
  }

  void quit(int code) override {
    post_to_main([this, code] {
      exit_code_ = code;
      if (gtk_main_level() > 0) gtk_main_quit();
    });
  }

  void post(std::function<void()> task) override { post_to_main(std::move(task)); }
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    post_to_main_after(delay, std::move(task));
  }
  bool on_main_thread() const override { return gtk::on_main_thread(); }
  hostkit::Dialogs& dialogs() override { return dialogs_; }

 private:
  static gboolean on_end_signal(gpointer self) {
    static_cast<GtkGui*>(self)->quit(0);
    return G_SOURCE_CONTINUE;
  }

  // With its last source gone GLib gives the signal its default action again.
  void stop_catching_end_signals() {
    for (guint id : end_signal_sources_) g_source_remove(id);
    end_signal_sources_.clear();
  }

  WebKitWebContext* context_ = nullptr;
  std::vector<guint> end_signal_sources_;
  GuiEvents events_;
  std::vector<std::unique_ptr<SchemeEntry>> schemes_;
  // For the desktop's theme announcements; the shell owns the windows.
  std::vector<std::weak_ptr<GtkHostWindow>> windows_;
  int exit_code_ = 0;
  GtkDialogs dialogs_;
};

}  // namespace

util::Result<std::unique_ptr<Gui>> create_gui(const std::string& identifier) {
  // Before the first front-end file is served.
  platform::linux_impl::map_large_blocks_apart();
  // The portal answers while GTK and the web engine start; the theme is
  // settled before any window exists.
  ask_portal_for_system_theme();
  if (!gtk_init_check(nullptr, nullptr)) return util::make_error("failed to initialize GTK");
  mark_main_thread();
  auto gui = std::make_unique<GtkGui>(identifier);
  capture_system_theme();
  return std::unique_ptr<Gui>(std::move(gui));
}

}  // namespace gtk
