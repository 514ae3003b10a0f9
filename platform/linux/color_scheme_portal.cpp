#include "platform/linux/color_scheme_portal.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// Whether this session has a bus to ask: the address in the environment, or
// the per-user bus in the runtime folder. Without either GLib would start a
// bus of its own (dbus-launch, forked from the calling thread) and leave it
// running; a bus nobody else uses has no portal, so there is nothing to ask.
bool session_bus_known() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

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

}  // namespace

// The bus connection and the subscription, shared by the portal object and
// the steps that may outlive its start.
struct ColorSchemePortal::Following {
  explicit Following(ChangeListener listener)
      : loop_context(g_main_context_ref_thread_default()), changed(std::move(listener)) {}
  ~Following() { g_main_context_unref(loop_context); }

  // Subscribes once, on the loop's context, to the announcements.
  void adopt(GDBusConnection* connection) {
    if (bus || ended) return;
    bus = G_DBUS_CONNECTION(g_object_ref(connection));
    // The session bus going away ends the following, not the program.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_main_context_push_thread_default(loop_context);
    subscription = g_dbus_connection_signal_subscribe(
        bus, kPortalName, kSettings, "SettingChanged", kPortalPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, new ChangeListener(changed),
        [](gpointer data) { delete static_cast<ChangeListener*>(data); });
    g_main_context_pop_thread_default(loop_context);
  }

  void end() {
    ended = true;
    if (subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus) g_object_unref(bus);
    subscription = 0;
    bus = nullptr;
  }

  GMainContext* loop_context;  // where the announcements are told
  ChangeListener changed;
  GDBusConnection* bus = nullptr;
  unsigned subscription = 0;
  bool ended = false;
};

namespace {

// One run of the steps: the session bus, the subscription (before the
// question, so that no change can fall between the two), then ReadOne, or
// Read on portals older than version 2. Callbacks run on the context that
// was the thread's default when the run began; the run ends with `done`.
struct Steps {
  std::shared_ptr<ColorSchemePortal::Following> following;
  std::function<void(std::optional<ColorScheme>)> done;
  bool asked_read = false;

  void start() {
    if (!session_bus_known()) return finish(std::nullopt);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, this);
  }

  void finish(std::optional<ColorScheme> scheme) {
    done(scheme);
    delete this;
  }

  void ask(const char* method) {
    g_dbus_connection_call(following->bus, kPortalName, kPortalPath, kSettings, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_answer, this);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Steps*>(data);
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (bus) self->following->adopt(bus);
    if (bus) g_object_unref(bus);
    if (!self->following->bus) return self->finish(std::nullopt);
    self->ask("ReadOne");
  }

  static void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Steps*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      const bool older = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
      g_error_free(error);
      if (older && !self->asked_read && !self->following->ended) {
        self->asked_read = true;
        return self->ask("Read");
      }
      return self->finish(std::nullopt);
    }
    GVariant* value = g_variant_get_child_value(reply, 0);
    const auto scheme = scheme_in(value, 0);
    g_variant_unref(value);
    g_variant_unref(reply);
    self->finish(scheme);
  }
};

gboolean on_deadline(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<ColorScheme> color_scheme_from_value(GVariant* value) {
  return value ? scheme_in(value, 0) : std::nullopt;
}

// The first run waits on a private context, so that nothing else of the
// program runs meanwhile.
struct ColorSchemePortal::FirstRun {
  struct Outcome {
    bool answered = false;
    std::optional<ColorScheme> scheme;
  };

  FirstRun(std::chrono::milliseconds timeout, const std::shared_ptr<Following>& following)
      : context(g_main_context_new()),
        deadline(g_timeout_source_new(static_cast<unsigned>(timeout.count()))) {
    g_main_context_push_thread_default(context);
    g_source_set_callback(deadline, on_deadline, &timed_out, nullptr);
    g_source_attach(deadline, context);
    (new Steps{following,
               [outcome = outcome](std::optional<ColorScheme> scheme) {
                 outcome->answered = true;
                 outcome->scheme = scheme;
               }})
        ->start();
    g_main_context_pop_thread_default(context);
  }

  ~FirstRun() {
    g_source_destroy(deadline);
    g_source_unref(deadline);
    // A step still under way keeps the context; it never runs again, so
    // that run is left where it stands.
    g_main_context_unref(context);
  }

  FirstRun(const FirstRun&) = delete;
  FirstRun& operator=(const FirstRun&) = delete;

  void wait() {
    g_main_context_push_thread_default(context);
    while (!outcome->answered && !timed_out) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
  }

  GMainContext* context;
  GSource* deadline;
  bool timed_out = false;
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

ColorSchemePortal::ColorSchemePortal(std::chrono::milliseconds timeout,
                                     std::function<void(ColorScheme)> changed)
    : ColorSchemePortal(timeout, std::move(changed), AskOnly{}) {
  wait_for_answer();
}

ColorSchemePortal::ColorSchemePortal(std::chrono::milliseconds timeout,
                                     std::function<void(ColorScheme)> changed, AskOnly)
    : following_(std::make_shared<Following>(std::move(changed))),
      first_run_(std::make_unique<FirstRun>(timeout, following_)) {}

void ColorSchemePortal::wait_for_answer() {
  if (!first_run_) return;
  first_run_->wait();
  const auto outcome = first_run_->outcome;
  first_run_.reset();
  if (outcome->answered) {
    scheme_ = outcome->scheme;
    return;
  }
  // A slow portal (one being started, a busy machine) still counts: a second
  // run on the loop tells its answer like an announcement.
  (new Steps{following_,
             [following = following_](std::optional<ColorScheme> scheme) {
               if (scheme && !following->ended) following->changed(*scheme);
             }})
      ->start();
}

ColorSchemePortal::~ColorSchemePortal() { following_->end(); }

}  // namespace platform::linux_impl
