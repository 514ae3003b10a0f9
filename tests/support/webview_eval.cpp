/*
 * Runs script in a GTK web view on behalf of a test thread. eval_in_page hands the call to the
 * main loop and blocks on a future. on_done, run later by that loop, fulfils the promise with the
 * result's JSON text or an error line. wait_in_page repeats eval_in_page until a condition holds.
 */
#include "tests/support/webview_eval.hpp"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <future>
#include <thread>

#include "backends/gtk/gtk_window.hpp"
#include "backends/gtk/main_thread.hpp"

namespace testing_support {
namespace {

// Only this callback deletes the promise, because eval_in_page may already have returned after a
// timeout. An undefined result has no JSON text, so it is reported as the literal word undefined.
void on_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* promise = static_cast<std::promise<std::string>*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (!value) {
    promise->set_value(std::string("error: ") + (error ? error->message : "unknown"));
    if (error) g_error_free(error);
  } else {
    char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    promise->set_value(json ? json : "undefined");
    g_free(json);
    g_object_unref(value);
  }
  delete promise;
}

}  // namespace

std::string eval_in_page(hostkit::Webview& webview, const std::string& body,
                         std::chrono::milliseconds timeout) {
  auto* gtk_view = dynamic_cast<gtk::GtkHostWebview*>(&webview);
  if (!gtk_view) return "error: not a GTK web view";
  auto* promise = new std::promise<std::string>();
  auto future = promise->get_future();
  // The call must start on the main thread. The lambda captures the view pointer and a copy of
  // body, so nothing refers to this stack frame once the loop runs it.
  gtk::post_to_main([view = gtk_view->view(), body, promise] {
    webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, on_done, promise);
  });
  // After a timeout the promise stays alive and is later fulfilled and freed by on_done, with no
  // one reading the result.
  if (future.wait_for(timeout) != std::future_status::ready) return "error: timed out";
  return future.get();
}

bool wait_in_page(hostkit::Webview& webview, const std::string& condition,
                  std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The double negation turns any value into a boolean whose JSON text is exactly true. Script
    // errors and timeouts compare unequal, so they count as not yet true.
    if (eval_in_page(webview, "return !!(" + condition + ");") == "true") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace testing_support
