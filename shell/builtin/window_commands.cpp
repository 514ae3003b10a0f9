// plugin:window|... — the window commands the page may call: reading window
// properties and the controls of the page's own title bar.

#include <functional>
#include <map>

#include "shell/builtin/builtin_args.hpp"
#include "shell/builtin/builtin_context.hpp"
#include "shell/builtin/group_handlers.hpp"

namespace hostkit {

namespace {

// Bundles one call's inputs for a table entry. The members are references, so a Call is valid only
// during the handle_window_command call that builds it.
struct Call {
  BuiltinContext& context;
  const std::string& command;
  InvokeRequest& request;
  Window& window;
};

using WindowCommand = std::function<JsonResult(Call&)>;

// Turns a getter's result into the answer. The three shell types go through their to_json
// overloads, and any other value (bool, string, number) goes straight into json. An error passes
// through as the rejection.
template <class T>
JsonResult value_of(Result<T> result) {
  if (!result) return std::move(result).error();
  if constexpr (std::is_same_v<T, PhysicalSize> || std::is_same_v<T, PhysicalPosition> ||
                std::is_same_v<T, Theme>) {
    return to_json(*result);
  } else {
    return nlohmann::json(*result);
  }
}

// For the actions: success answers null, and failure answers with its error.
JsonResult null_of(Status status) {
  if (!status) return std::move(status).error();
  return nlohmann::json(nullptr);
}

// Having no monitor is a success and is answered with null, not an error.
JsonResult monitor_of(Result<std::optional<Monitor>> monitor) {
  if (!monitor) return std::move(monitor).error();
  return *monitor ? to_json(**monitor) : nlohmann::json(nullptr);
}

// Rejects with the command's name, e.g. "activity_name is not supported on this platform".
JsonResult unsupported(Call& call) {
  return util::make_error(call.command + " is not supported on this platform");
}

// Getters answer the property; the rest act and answer null.
const std::map<std::string, WindowCommand>& window_commands() {
  // A function-local static, built once on first use. Lookup is by exact map key, so command names
  // are case-sensitive.
  static const std::map<std::string, WindowCommand> commands = {
      {"activity_name", unsupported},
      {"scene_identifier", unsupported},
      {"available_monitors",
       [](Call& c) -> JsonResult {
         auto monitors = c.window.available_monitors();
         if (!monitors) return std::move(monitors).error();
         nlohmann::json list = nlohmann::json::array();
         for (const auto& monitor : *monitors) list.push_back(to_json(monitor));
         return list;
       }},
      {"current_monitor", [](Call& c) { return monitor_of(c.window.current_monitor()); }},
      {"primary_monitor", [](Call& c) { return monitor_of(c.window.primary_monitor()); }},
      {"monitor_from_point",
       [](Call& c) -> JsonResult {
         // Both coordinates are required before any monitor is read.
         auto x = required_number(c.command, c.request.body, "x");
         if (!x) return std::move(x).error();
         auto y = required_number(c.command, c.request.body, "y");
         if (!y) return std::move(y).error();
         auto monitors = c.window.available_monitors();
         if (!monitors) return std::move(monitors).error();
         // Hit test against each monitor's rectangle, counting the left and top edges as inside
         // and the right and bottom edges as outside. E.g. a monitor at x 0 with width 1920 holds
         // x 1919.5 but not 1920. The first match in list order wins, and a point on no monitor
         // answers null.
         for (const auto& m : *monitors) {
           if (*x >= m.position.x && *x < m.position.x + double(m.size.width) &&
               *y >= m.position.y && *y < m.position.y + double(m.size.height))
             return to_json(m);
         }
         return nlohmann::json(nullptr);
       }},
      {"cursor_position", [](Call& c) { return value_of(c.window.cursor_position()); }},
      {"get_all_windows",
       [](Call& c) -> JsonResult {
         nlohmann::json labels = nlohmann::json::array();
         // Lists every window's label, whichever window the label argument picked.
         for (const auto& window : c.context.windows()) labels.push_back(window->label());
         return labels;
       }},
      {"inner_position", [](Call& c) { return value_of(c.window.inner_position()); }},
      {"outer_position", [](Call& c) { return value_of(c.window.outer_position()); }},
      {"inner_size", [](Call& c) { return value_of(c.window.inner_size()); }},
      {"outer_size", [](Call& c) { return value_of(c.window.outer_size()); }},
      {"scale_factor", [](Call& c) { return value_of(c.window.scale_factor()); }},
      {"theme", [](Call& c) { return value_of(c.window.theme()); }},
      {"title", [](Call& c) { return value_of(c.window.title()); }},
      {"is_always_on_top", [](Call& c) { return value_of(c.window.is_always_on_top()); }},
      {"is_closable", [](Call& c) { return value_of(c.window.is_closable()); }},
      {"is_decorated", [](Call& c) { return value_of(c.window.is_decorated()); }},
      {"is_enabled", [](Call& c) { return value_of(c.window.is_enabled()); }},
      {"is_focused", [](Call& c) { return value_of(c.window.is_focused()); }},
      {"is_fullscreen", [](Call& c) { return value_of(c.window.is_fullscreen()); }},
      {"is_maximizable", [](Call& c) { return value_of(c.window.is_maximizable()); }},
      {"is_maximized", [](Call& c) { return value_of(c.window.is_maximized()); }},
      {"is_minimizable", [](Call& c) { return value_of(c.window.is_minimizable()); }},
      {"is_minimized", [](Call& c) { return value_of(c.window.is_minimized()); }},
      {"is_resizable", [](Call& c) { return value_of(c.window.is_resizable()); }},
      {"is_visible", [](Call& c) { return value_of(c.window.is_visible()); }},
      {"close", [](Call& c) { return null_of(c.window.close()); }},
      {"minimize", [](Call& c) { return null_of(c.window.minimize()); }},
      {"start_dragging", [](Call& c) { return null_of(c.window.start_dragging()); }},
      {"toggle_maximize", [](Call& c) { return null_of(c.window.toggle_maximize()); }},
      {"internal_toggle_maximize",
       [](Call& c) -> JsonResult {
         // The drag region's double click: a window the user cannot resize
         // stays as it is.
         auto resizable = c.window.is_resizable();
         // An error reading the resizable flag is answered as it is, before any toggle.
         if (!resizable) return std::move(resizable).error();
         if (!*resizable) return nlohmann::json(nullptr);
         return null_of(c.window.toggle_maximize());
       }},
      {"set_theme",
       [](Call& c) -> JsonResult {
         // A missing value leaves theme empty, and set_theme receives that as nullopt; any given
         // value other than "dark" or "light" is an argument error.
         auto value = ArgReader(c.command, c.request.body).optional_string("value");
         if (!value) return std::move(value).error();
         std::optional<Theme> theme;
         if (*value == "dark") {
           theme = Theme::Dark;
         } else if (*value == "light") {
           theme = Theme::Light;
         } else if (*value) {
           return arg_error(c.command, "value",
                            "unknown variant `" + **value + "`, expected `light` or `dark`");
         }
         return null_of(c.window.set_theme(theme));
       }},
      {"set_background_color",
       [](Call& c) -> JsonResult {
         // The colour is read from "color", falling back to "value" only when "color" is absent;
         // one of the two must be present.
         ArgReader args(c.command, c.request.body);
         auto color = args.optional("color");
         if (!color) return std::move(color).error();
         if (!*color) {
           color = args.optional("value");
           if (!color) return std::move(color).error();
         }
         if (!*color) return arg_error(c.command, "color", "a colour is required");
         auto rgba = parse_color(**color);
         // A parse failure is reported against the color key even when the colour came from
         // "value".
         if (!rgba) return arg_error(c.command, "color", rgba.error_message());
         return null_of(c.window.set_background_color(*rgba));
       }},
  };
  return commands;
}

}  // namespace

bool handle_window_command(BuiltinContext& context, const std::string& command,
                           InvokeRequest& request) {
  // The command is checked before the label and the window are looked up, so an unknown command
  // returns false even when the window is missing.
  const auto& commands = window_commands();
  auto it = commands.find(command);
  if (it == commands.end()) return false;
  // The `label` argument names the target window; the caller's by default.
  auto label = ArgReader(command, request.body).optional_string("label");
  if (!label) {
    answer(request, std::move(label).error());
    return true;
  }
  // E.g. a page in window "main" that passes no label acts on "main"; with label "settings" it
  // acts on that window instead.
  const std::string target = label->value_or(request.window_label);
  auto window = context.window(target);
  if (!window) {
    answer(request, util::make_error("window not found: " + target));
    return true;
  }
  // The Call borrows the window for this call only; the local shared_ptr keeps it alive until
  // answer returns.
  Call call{context, command, request, *window};
  answer(request, it->second(call));
  return true;
}

}  // namespace hostkit
