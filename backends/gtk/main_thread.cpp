#include "backends/gtk/main_thread.hpp"

#include <glib.h>

#include <thread>

namespace gtk {
namespace {

std::thread::id main_thread_id;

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

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main(std::function<void()> task) {
  // An idle source of default priority on the default context: wakes the
  // loop from any thread and never runs inline.
  attach_task(g_idle_source_new(), std::move(task));
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  attach_task(g_timeout_source_new(static_cast<guint>(delay.count())), std::move(task));
}

}  // namespace gtk
