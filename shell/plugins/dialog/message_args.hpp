#pragma once
// Reads the arguments of plugin:dialog|message:
//   {message, title?, kind?: "info"|"warning"|"error",
//    buttons?: "Ok"|"OkCancel"|"YesNo"|"YesNoCancel"|{ok, cancel}|{yes, no, cancel}}

#include "shell/dialogs.hpp"
#include "shell/invoke.hpp"

namespace hostkit {

util::Result<hostkit::MessageDialogRequest> read_message_args(const InvokeRequest& request);

}  // namespace hostkit
