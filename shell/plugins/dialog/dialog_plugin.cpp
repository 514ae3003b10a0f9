#include "shell/plugins/dialog/dialog_plugin.hpp"

#include "shell/app.hpp"
#include "shell/page_scripts.hpp"
#include "shell/plugins/dialog/message_args.hpp"
#include "shell/runtime.hpp"

namespace hostkit {

std::vector<std::string> DialogPlugin::page_scripts() const { return {dialog_script()}; }

bool DialogPlugin::handle_command(AppHandle& app, const std::string& command,
                                  InvokeRequest& request) {
  if (command != "message") return false;
  auto dialog = hostkit::read_message_args(request);
  if (!dialog) {
    request.responder.reject(dialog.error_message());
    return true;
  }
  // The dialog waits for the user on the blocking pool; the answer goes back
  // from there, so the event loop keeps running.
  InvokeResponder responder = request.responder;
  using Choice = util::Result<std::string>;
  app.runtime().spawn_blocking<Choice>(
      [app, dialog = std::move(*dialog)]() -> Choice {
        return app.dialogs().show_message_dialog(dialog);
      },
      [responder](util::Result<Choice> outcome) {
        if (!outcome) return responder.reject(outcome.error_message());
        if (!*outcome) return responder.reject(outcome->error_message());
        responder.resolve(**outcome);
      });
  return true;
}

}  // namespace hostkit
