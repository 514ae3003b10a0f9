// A stand-in for the desktop's settings portal in tests. On the bus that
// DBUS_SESSION_BUS_ADDRESS names it owns org.freedesktop.portal.Desktop and
// serves org.freedesktop.portal.Settings at /org/freedesktop/portal/desktop
// for the setting "org.freedesktop.appearance" / "color-scheme".
//
// Usage: settings_portal_standin SCHEME [MODE]
//   SCHEME   the setting's first value (a uint32)
//   MODE     "current"  (default) ReadOne and Read
//            "older"    Read only, as portals before version 2
//            "held"     holds the questions until
//                       film.lorivex.test.PortalControl.Release() answers
//                       them, and answers at once from then on
// Prints "ready" once it owns the name. The test changes the setting with
// film.lorivex.test.PortalControl.Announce(s namespace, s key, v value): the
// portal keeps the value when it is the colour scheme and emits
// SettingChanged with all three.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kNamespace[] = "org.freedesktop.appearance";
constexpr char kKey[] = "color-scheme";

// Portals before version 2 lack ReadOne; the bus library then answers it as
// an unknown method.
std::string interfaces(bool with_read_one) {
  const std::string read_one = R"(
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>)";
  return R"(<node>
  <interface name="org.freedesktop.portal.Settings">)" +
         (with_read_one ? read_one : "") + R"(
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
  <interface name="film.lorivex.test.PortalControl">
    <method name="Announce"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="in"/></method>
    <method name="Release"/>
  </interface>
</node>)";
}

struct Portal {
  GVariant* scheme = nullptr;  // uint32
  bool holding = false;
  std::vector<GDBusMethodInvocation*> held;
};

void answer(Portal& portal, GDBusMethodInvocation* invocation) {
  const char* name_space = nullptr;
  const char* key = nullptr;
  g_variant_get(g_dbus_method_invocation_get_parameters(invocation), "(&s&s)", &name_space, &key);
  if (std::strcmp(name_space, kNamespace) != 0 || std::strcmp(key, kKey) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  // Read wraps the value once more than ReadOne.
  const bool read = std::strcmp(g_dbus_method_invocation_get_method_name(invocation), "Read") == 0;
  GVariant* value = read ? g_variant_new_variant(portal.scheme) : portal.scheme;
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

void on_call(GDBusConnection* bus, const char*, const char*, const char* interface,
             const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer data) {
  auto& portal = *static_cast<Portal*>(data);
  if (std::strcmp(interface, kSettings) == 0) {
    if (portal.holding) {
      portal.held.push_back(invocation);
    } else {
      answer(portal, invocation);
    }
    return;
  }
  if (std::strcmp(method, "Release") == 0) {
    portal.holding = false;
    for (GDBusMethodInvocation* question : portal.held) answer(portal, question);
    portal.held.clear();
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  // Announce
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::strcmp(name_space, kNamespace) == 0 && std::strcmp(key, kKey) == 0 &&
      g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    g_variant_unref(portal.scheme);
    portal.scheme = g_variant_ref(value);
  }
  g_dbus_connection_emit_signal(bus, nullptr, kPortalPath, kSettings, "SettingChanged",
                                g_variant_new("(ssv)", name_space, key, value), nullptr);
  g_variant_unref(value);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void on_name_acquired(GDBusConnection*, const char*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const char*, gpointer) {
  std::fprintf(stderr, "the portal's name is taken\n");
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argc > 2 ? argv[2] : "current";
  Portal portal;
  portal.scheme = g_variant_ref_sink(
      g_variant_new_uint32(static_cast<guint32>(std::strtoul(argv[1], nullptr, 10))));
  portal.holding = mode == "held";

  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address ? address : "",
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no bus: %s\n", error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaces(mode != "older").c_str(), nullptr);
  static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
  for (GDBusInterfaceInfo** info = node->interfaces; *info; ++info) {
    g_dbus_connection_register_object(bus, kPortalPath, *info, &vtable, &portal, nullptr, nullptr);
  }
  g_bus_own_name_on_connection(bus, kPortalName, G_BUS_NAME_OWNER_FLAGS_NONE, on_name_acquired,
                               on_name_lost, nullptr, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
