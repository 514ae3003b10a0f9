// plugin:event|listen, unlisten, emit and emit_to.

#include "shell/builtin/builtin_args.hpp"
#include "shell/builtin/group_handlers.hpp"

namespace hostkit {

namespace {

// Each delivery names its own web view, so one emit can queue scripts in several pages.
void deliver(BuiltinContext& context, const std::vector<PageEventDelivery>& deliveries) {
  for (const auto& delivery : deliveries) context.eval(delivery.webview_label, delivery.script);
}

// Reads the required event argument and rejects a name outside the allowed character set, with an
// error that lists those characters.
util::Result<std::string> event_name(const std::string& command, const InvokeBody& body) {
  auto event = ArgReader(command, body).required_string("event");
  if (!event) return event;
  if (!is_valid_event_name(*event))
    return util::make_error(
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  return event;
}

// The target of emit_to: a label, or {"kind": ..., "label": ...}; nullopt
// means every listener.
util::Result<std::optional<std::string>> target_label(const std::string& command,
                                                      const InvokeBody& body) {
  // A target object whose kind is "Any" means every listener, even if it also carries a label.
  // Otherwise a string label field is used, and an object with neither is an argument error.
  auto found = ArgReader(command, body).required("target");
  if (!found) return std::move(found).error();
  const nlohmann::json& target = **found;
  if (target.is_string()) return std::optional<std::string>(target.get<std::string>());
  if (target.is_object()) {
    const auto kind = target.find("kind");
    if (kind != target.end() && kind->is_string() && kind->get_ref<const std::string&>() == "Any")
      return std::optional<std::string>{};
    const auto label = target.find("label");
    if (label != target.end() && label->is_string())
      return std::optional<std::string>(label->get<std::string>());
  }
  return arg_error(command, "target", "expected a label or {kind, label}");
}

}  // namespace

bool handle_event_command(BuiltinContext& context, const std::string& command,
                          InvokeRequest& request) {
  ArgReader args(command, request.body);
  if (command == "listen") {
    auto event = event_name(command, request.body);
    // The comma operator answers the request and still returns true, because the command itself
    // was recognised.
    if (!event) return answer(request, std::move(event).error()), true;
    auto handler = required_u32(command, request.body, "handler");
    if (!handler) return answer(request, std::move(handler).error()), true;
    auto id =
        context.page_events().listen(*event, request.webview_label, request.window_label, *handler);
    // listen yields a result: its id becomes the answer, and its error becomes the rejection text.
    answer(request, id ? JsonResult(nlohmann::json(*id)) : JsonResult(id.error()));
  } else if (command == "unlisten") {
    auto event = event_name(command, request.body);
    if (!event) return answer(request, std::move(event).error()), true;
    auto id = required_u32(command, request.body, "eventId");
    if (!id) return answer(request, std::move(id).error()), true;
    context.page_events().unlisten(*event, *id);
    answer(request, nlohmann::json(nullptr));
  } else if (command == "emit" || command == "emit_to") {
    auto event = event_name(command, request.body);
    if (!event) return answer(request, std::move(event).error()), true;
    auto payload = args.optional("payload");
    if (!payload) return answer(request, std::move(payload).error()), true;
    // A default-constructed json is null; being static, it gives the reference on the next line
    // something that outlives this branch when no payload was sent.
    static const nlohmann::json kNoPayload;
    const nlohmann::json& value = *payload ? **payload : kNoPayload;
    std::optional<std::string> target;
    if (command == "emit_to") {
      auto label = target_label(command, request.body);
      if (!label) return answer(request, std::move(label).error()), true;
      target = *label;
    }
    // Only a broadcast (emit, or emit_to with kind "Any") also reaches the shell's own listeners;
    // a targeted emit_to reaches pages alone.
    if (target) {
      deliver(context, context.page_events().emit_to(*target, *event, value));
    } else {
      deliver(context, context.page_events().emit(*event, value));
      context.emit_to_host(*event, value);
    }
    answer(request, nlohmann::json(nullptr));
  } else {
    // False lets the dispatcher reject the command as not found.
    return false;
  }
  return true;
}

}  // namespace hostkit
