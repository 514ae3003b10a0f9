#include "backends/gtk/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/process.hpp"

namespace gtk {
namespace {

// Set once, before the loop runs; read from any thread.
std::atomic<std::thread::id> main_thread_id;

gboolean run_posted(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void attach_task(GSource* source, std::function<void()> task) {
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, new std::function<void()>(std::move(task)),
                        free_posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id.load(); }

void post_to_main(std::function<void()> task) {
  // An idle source of default priority on the default context: wakes the
  // loop from any thread and never runs inline. GLib needs no toolkit for
  // it, so work posted before the toolkit starts waits for the loop.
  attach_task(g_idle_source_new(), std::move(task));
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  attach_task(g_timeout_source_new(static_cast<guint>(delay.count())), std::move(task));
}

void expect_main_thread(std::string_view function) {
  if (!on_main_thread()) platform::fail_fast(std::string(function) + " must run on the event loop");
}

void expect_off_main_thread(std::string_view function) {
  if (on_main_thread()) {
    platform::fail_fast(std::string(function) + " waits for the event loop and must not run on it");
  }
}

}  // namespace gtk
