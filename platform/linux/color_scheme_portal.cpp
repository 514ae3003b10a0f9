#include "platform/linux/color_scheme_portal.hpp"

#include <cstring>
#include <memory>

namespace platform::linux_impl {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kNamespace[] = "org.freedesktop.appearance";
constexpr char kKey[] = "color-scheme";
// Read needs two levels; a stranger value is no scheme.
constexpr int kMaxVariantDepth = 4;

using ChangeListener = std::function<void(ColorScheme)>;

std::optional<ColorScheme> scheme_in(GVariant* value, int depth) {
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    if (depth == kMaxVariantDepth) return std::nullopt;
    GVariant* inner = g_variant_get_variant(value);
    const auto scheme = scheme_in(inner, depth + 1);
    g_variant_unref(inner);
    return scheme;
  }
  if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  switch (g_variant_get_uint32(value)) {
    case 1:
      return ColorScheme::kPreferDark;
    case 2:
      return ColorScheme::kPreferLight;
    default:
      return ColorScheme::kNoPreference;
  }
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::strcmp(name_space, kNamespace) == 0 && std::strcmp(key, kKey) == 0) {
    if (const auto scheme = scheme_in(value, 0)) (*static_cast<ChangeListener*>(data))(*scheme);
  }
  g_variant_unref(value);
}

// The start-up steps, on a private main context so that nothing else of the
// program runs while they are waited for: the session bus, the subscription
// to the announcements (before the question, so no change can fall between
// the two), then ReadOne, or Read on portals older than version 2.
struct StartupRead {
  GMainContext* own_context = g_main_context_new();
  GMainContext* loop_context = g_main_context_ref_thread_default();  // gets the announcements
  std::unique_ptr<ChangeListener> listener;
  GDBusConnection* bus = nullptr;
  unsigned subscription = 0;
  std::optional<ColorScheme> scheme;
  bool asked_read = false;
  bool pending = false;  // a step's answer is still to come
  bool timed_out = false;
  gint64 deadline_us = 0;  // monotonic clock

  ~StartupRead() {
    if (bus) g_object_unref(bus);
    g_main_context_unref(loop_context);
    g_main_context_unref(own_context);
  }

  void subscribe() {
    // Signal callbacks go to the context that is the thread's default now.
    g_main_context_push_thread_default(loop_context);
    subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kSettings, "SettingChanged", kPortalPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, listener.release(),
        [](gpointer data) { delete static_cast<ChangeListener*>(data); });
    g_main_context_pop_thread_default(loop_context);
  }

  void ask(const char* method) {
    const gint64 left_ms = (deadline_us - g_get_monotonic_time()) / 1000;
    pending = true;
    g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettings, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, left_ms > 0 ? static_cast<int>(left_ms) : 1,
                           nullptr, on_answer, this);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<StartupRead*>(data);
    self->pending = false;
    self->bus = g_bus_get_finish(result, nullptr);
    if (!self->bus) return;
    // The session bus going away ends the following, not the program.
    g_dbus_connection_set_exit_on_close(self->bus, FALSE);
    self->subscribe();
    self->ask("ReadOne");
  }

  static void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<StartupRead*>(data);
    self->pending = false;
    GError* error = nullptr;
    if (GVariant* reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
      GVariant* value = g_variant_get_child_value(reply, 0);
      self->scheme = scheme_in(value, 0);
      g_variant_unref(value);
      g_variant_unref(reply);
      return;
    }
    const bool older = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (older && !self->asked_read) {
      self->asked_read = true;
      self->ask("Read");
    }
  }

  static gboolean on_deadline(gpointer data) {
    static_cast<StartupRead*>(data)->timed_out = true;
    return G_SOURCE_REMOVE;
  }
};

}  // namespace

std::optional<ColorScheme> color_scheme_from_value(GVariant* value) {
  return value ? scheme_in(value, 0) : std::nullopt;
}

ColorSchemePortal::ColorSchemePortal(std::chrono::milliseconds timeout,
                                     std::function<void(ColorScheme)> changed) {
  auto* read = new StartupRead;
  read->listener = std::make_unique<ChangeListener>(std::move(changed));
  read->deadline_us = g_get_monotonic_time() + timeout.count() * 1000;
  g_main_context_push_thread_default(read->own_context);
  GSource* deadline = g_timeout_source_new(static_cast<unsigned>(timeout.count()));
  g_source_set_callback(deadline, StartupRead::on_deadline, read, nullptr);
  g_source_attach(deadline, read->own_context);
  read->pending = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, StartupRead::on_bus, read);
  while (read->pending && !read->timed_out) g_main_context_iteration(read->own_context, TRUE);
  g_source_destroy(deadline);
  g_source_unref(deadline);
  g_main_context_pop_thread_default(read->own_context);

  scheme_ = read->scheme;
  subscription_ = read->subscription;
  if (read->bus) bus_ = G_DBUS_CONNECTION(g_object_ref(read->bus));
  // A step still under way holds the read as its callback's data; its
  // context never runs again, so the read is left to it.
  if (!read->pending) delete read;
}

ColorSchemePortal::~ColorSchemePortal() {
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  if (bus_) g_object_unref(bus_);
}

}  // namespace platform::linux_impl
