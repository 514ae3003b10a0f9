// plugin:app|..., plugin:webview|... and plugin:resources|close.

#include <algorithm>

#include "manifest/command_sets.hpp"
#include "shell/builtin/builtin_args.hpp"
#include "shell/builtin/group_handlers.hpp"

namespace hostkit {

// Returns false for a command this group does not know; true means the request has already been
// answered.
bool handle_app_command(BuiltinContext& context, const std::string& command,
                        InvokeRequest& request) {
  if (command == "version") {
    answer(request, nlohmann::json(context.package_info().version.to_string()));
  } else if (command == "name") {
    answer(request, nlohmann::json(context.package_info().name));
  } else if (command == "identifier") {
    answer(request, nlohmann::json(context.config().identifier));
  } else if (command == "hostkit_version") {
    answer(request, nlohmann::json(kHostkitVersion));
  } else if (command == "bundle_type") {
    // Not an installer-made bundle kind the shell knows of.
    answer(request, nlohmann::json(nullptr));
  } else if (command == "supports_multiple_windows") {
    // Always true: the shell creates one window for each configured entry marked for creation.
    answer(request, nlohmann::json(true));
  } else if (command == "register_listener" || command == "remove_listener") {
    // Application-level page listeners (such as a back button) have no
    // source on the desktop: accepted and never called.
    answer(request, nlohmann::json(nullptr));
  } else {
    return false;
  }
  return true;
}

// Only windows that currently have a webview are listed, each as a pair of window label and
// webview label.
bool handle_webview_command(BuiltinContext& context, const std::string& command,
                            InvokeRequest& request) {
  if (command == "get_all_webviews") {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& window : context.windows()) {
      if (auto webview = window->webview())
        list.push_back({{"windowLabel", window->label()}, {"label", webview->label()}});
    }
    answer(request, std::move(list));
    return true;
  }
  // The other three commands need a target webview; anything else is left to the caller.
  if (command != "internal_toggle_devtools" && command != "webview_position" &&
      command != "webview_size")
    return false;

  // A label of the wrong type is answered as an argument error; a missing label means the webview
  // that sent the request.
  auto label = ArgReader(command, request.body).optional_string("label");
  if (!label) {
    answer(request, std::move(label).error());
    return true;
  }
  const std::string target = label->value_or(request.webview_label);
  auto webview = context.webview(target);
  // A label that names no open webview gets an error rather than falling back to the caller's
  // webview.
  if (!webview) {
    answer(request, util::make_error("webview not found: " + target));
    return true;
  }
  if (command == "internal_toggle_devtools") {
    auto status = webview->toggle_devtools();
    // Each branch answers either the value or the webview's own error, which the page receives as
    // a rejection with that message.
    answer(request, status ? JsonResult(nlohmann::json(nullptr)) : JsonResult(status.error()));
  } else if (command == "webview_position") {
    auto position = webview->position();
    answer(request, position ? JsonResult(to_json(*position)) : JsonResult(position.error()));
  } else {
    auto size = webview->size();
    answer(request, size ? JsonResult(to_json(*size)) : JsonResult(size.error()));
  }
  return true;
}

bool handle_resources_command(BuiltinContext& context, const std::string& command,
                              InvokeRequest& request) {
  if (command != "close") return false;
  // The id must be a JSON integer from 0 to UINT32_MAX, and it is looked up together with the
  // requesting webview's label.
  auto rid = required_u32(command, request.body, "rid");
  if (!rid) {
    answer(request, std::move(rid).error());
  } else if (!context.close_resource(request.webview_label, *rid)) {
    answer(request, util::make_error("resource id " + std::to_string(*rid) + " is invalid"));
  } else {
    answer(request, nlohmann::json(nullptr));
  }
  return true;
}

namespace {

// Whether `command` is one of the built-in group's known commands.
bool in_default_set(const std::string& group, const std::string& command) {
  // The first set whose group matches decides, and later sets with the same group name are never
  // checked; an unknown group yields false.
  for (const auto& set : manifest::core_default_sets()) {
    if (set.group != group) continue;
    return std::find(set.commands.begin(), set.commands.end(), command) != set.commands.end();
  }
  return false;
}

}  // namespace

// The frameless desktop window has no native menus or tray, and nothing in
// the page draws native images: these groups answer plainly that they are
// not available rather than pretending to work.
bool handle_image_command(BuiltinContext&, const std::string& command, InvokeRequest& request) {
  // Known image commands are answered with an error; unknown ones return false and are left to the
  // caller.
  if (!in_default_set("image", command)) return false;
  answer(request, util::make_error("native images are not available in this program"));
  return true;
}

bool handle_menu_command(BuiltinContext&, const std::string& command, InvokeRequest& request) {
  if (!in_default_set("menu", command)) return false;
  answer(request, util::make_error("native menus are not available in this program"));
  return true;
}

}  // namespace hostkit
