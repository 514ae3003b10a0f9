/*
 * Holds the page's command lists as function-local statics built on first call. core_default_sets
 * lists the defaults of the nine built-in groups. granted_command_sets copies those defaults and
 * appends the title-bar window commands and the plugin commands. allow_permission_name turns a
 * command into its permission name. Callers get references to statics that live until the program
 * ends.
 */
#include "manifest/command_sets.hpp"

#include <algorithm>

namespace manifest {

const std::vector<CommandSet>& core_default_sets() {
  // Initialised once, on the first call; group names stay in ascending order as the header
  // promises, so a new group belongs in its sorted place.
  static const std::vector<CommandSet> sets = {
      {"app",
       {"bundle_type", "hostkit_version", "identifier", "name", "register_listener",
        "remove_listener", "supports_multiple_windows", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory", "resolve_external_bin"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_templated", "set_icon_with_as_template", "set_menu", "set_native_icon",
        "set_show_menu_on_left_click", "set_show_menu_on_right_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible", "show_menu"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      // Reading window properties only; no setter of geometry, visibility or focus.
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  return sets;
}

const std::vector<CommandSet>& granted_command_sets() {
  // An immediately invoked lambda makes the copy and the appends happen exactly once, under the
  // language's thread-safe static initialisation.
  static const std::vector<CommandSet> sets = [] {
    std::vector<CommandSet> all = core_default_sets();
    // The page's own title bar: minimise, maximise, drag, close, and the theme
    // colour. is_maximized and internal_toggle_maximize are already in the
    // window default set; naming them again adds a second, identical rule.
    all.push_back(
        {"window",
         {"close", "minimize", "toggle_maximize", "start_dragging", "set_background_color",
          "set_theme", "is_maximized", "internal_toggle_maximize"}});
    // build_page_permissions prefixes every group with "plugin:", so this entry becomes the key
    // "plugin:deep-link|get_current".
    all.push_back({"deep-link", {"get_current"}});
    all.push_back({"opener", {"open_url", "reveal_item_in_dir"}});
    all.push_back({"process", {"restart"}});
    all.push_back({"updater", {"check", "download", "download_and_install", "install"}});
    return all;
  }();
  return sets;
}

// Only underscores change. "reveal_item_in_dir" becomes "allow-reveal-item-in-dir", a name without
// underscores such as "close" gives "allow-close", and an empty command gives "allow-".
std::string allow_permission_name(const std::string& command) {
  std::string name = "allow-" + command;
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

}  // namespace manifest
