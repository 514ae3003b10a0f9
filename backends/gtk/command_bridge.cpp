/*
 * Turns the page's script messages into requests of the command scheme and sends each answer back
 * as one string. install_command_bridge puts the script into its own script world, registers a
 * reply-capable message handler there, and connects on_message with a heap Bridge holding the
 * handler and a weak pointer to the view; the Bridge is deleted when that signal connection goes.
 * on_message reads the message's UTF-8 bytes, parses them with parse_bridge_message, builds a POST
 * request and hands the handler a responder that answers at most once. reply_with then encodes the
 * response with bridge_reply_text and returns it to the page on the main thread, in the message's
 * own context.
 */
#include "backends/gtk/command_bridge.hpp"

#include <jsc/jsc.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "backends/gtk/bridge_wire.hpp"
#include "backends/gtk/main_thread.hpp"

namespace gtk {

using hostkit::kCommandBridgeHandler;
using hostkit::SchemeHandler;
using hostkit::SchemeRequest;
using hostkit::SchemeResponder;
using hostkit::SchemeResponse;
namespace {

// A world that only the bridge's script runs in.
constexpr char kBridgeWorld[] = "hostkit-command-bridge";

// GObject sets `view` to null when the web view is finalized, so on_message tests it before using
// it.
struct Bridge {
  SchemeHandler handler;
  WebKitWebView* view;  // weak: cleared when the web view goes
};

// A message kept alive until its one reply.
struct PendingReply {
  // Takes references of its own on the reply and the context, so both outlive the signal handler;
  // they are released when the last shared_ptr to this object goes, whether that is held by the
  // responder or by a task posted to the main thread.
  explicit PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// The UTF-8 text of a string value, read where the engine put it; nothing
// for any other value.
class StringText {
 public:
  // Only a string value yields bytes; any other value leaves bytes_ null, so view() answers
  // nothing and the message is refused as malformed.
  explicit StringText(JSCValue* value)
      : bytes_(jsc_value_is_string(value) ? jsc_value_to_string_as_bytes(value) : nullptr) {}
  ~StringText() {
    if (bytes_) g_bytes_unref(bytes_);
  }
  StringText(const StringText&) = delete;
  StringText& operator=(const StringText&) = delete;

  std::optional<std::string_view> view() const {
    if (!bytes_) return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_, &size));
    return std::string_view(data, size);
  }

 private:
  GBytes* bytes_;
};

// Wrapping `text` without a copy holds because `text` lives until the end of this function and the
// string value has copied it by then.
void reply_with(const PendingReply& pending, const SchemeResponse& response) {
  const std::string text = bridge_reply_text(response);
  // The value copies the text; no second copy is made for the bytes.
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* reply = jsc_value_new_string_from_bytes(pending.context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(pending.reply, reply);
  g_object_unref(reply);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  const StringText text(message);
  const auto view = text.view();
  // A non-string message never reaches the parser; either failure leaves `parsed` empty.
  auto parsed = view ? parse_bridge_message(*view) : std::nullopt;
  if (!bridge->view || !parsed) {
    // The page receives an error rather than a reply; TRUE still tells WebKit that the message was
    // handled.
    webkit_script_message_reply_return_error_message(reply, "malformed command message");
    return TRUE;
  }
  SchemeRequest request;
  request.method = "POST";
  request.url = std::move(parsed->url);
  // Moved in, not copied through an initializer list.
  request.headers.emplace("Content-Type", "application/json");
  request.headers.emplace("Hostkit-Invoke-Key", std::move(parsed->key));
  request.headers.emplace("Origin", std::move(parsed->origin));
  // Copied, because the body views the StringText bytes, which are freed when this handler
  // returns, while the handler may use the request later.
  request.body.assign(parsed->body.begin(), parsed->body.end());
  describe_caller(bridge->view, request);

  // The reply is made in the message's context, kept until then.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  // Every copy of `respond` shares this flag, so only the first call replies and any later call
  // does nothing.
  auto answered = std::make_shared<std::once_flag>();
  SchemeResponder respond = [pending, answered](SchemeResponse response) {
    std::call_once(*answered, [&] {
      if (on_main_thread()) {
        reply_with(*pending, response);
      } else {
        // From another thread the response is moved into a main-thread task; `pending` rides
        // along, so the reply stays alive until that task runs.
        post_to_main([pending, response = std::move(response)] { reply_with(*pending, response); });
      }
    });
  };
  // The handler may call `respond` before returning or at any later time, from any thread.
  bridge->handler(std::move(request), std::move(respond));
  return TRUE;
}

}  // namespace

// A view without a "hostkit-label" or without an address leaves that field of the request as it
// was.
void describe_caller(WebKitWebView* view, SchemeRequest& request) {
  if (auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "hostkit-label")))
    request.webview_label = label;
  if (const char* uri = webkit_web_view_get_uri(view)) request.page_url = uri;
}

void install_command_bridge(WebKitWebView* view, const std::string& script, SchemeHandler handler) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* user_script = webkit_user_script_new_for_world(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  auto* bridge = new Bridge{std::move(handler), view};
  // Lets `bridge->view` become null when the view goes, instead of pointing at freed memory.
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view));
  const std::string signal =
      std::string("script-message-with-reply-received::") + kCommandBridgeHandler;
  // The destroy notify runs when this connection is dropped; it detaches the weak pointer first if
  // the view still exists, so GObject never writes into the deleted Bridge.
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(on_message), bridge,
      [](gpointer data, GClosure*) {
        auto* bridge = static_cast<Bridge*>(data);
        if (bridge->view)
          g_object_remove_weak_pointer(G_OBJECT(bridge->view),
                                       reinterpret_cast<gpointer*>(&bridge->view));
        delete bridge;
      },
      GConnectFlags(0));
  // Registering the handler in kBridgeWorld means only the bridge's script, not the page's own
  // scripts, can post these messages.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, kCommandBridgeHandler, kBridgeWorld);
}

}  // namespace gtk
