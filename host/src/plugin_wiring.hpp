#pragma once
// The eight shell plugins, registered in their fixed order.

#include "shell/builder.hpp"

namespace host {

// single-instance, deep-link, opener, dialog, fs, updater, process, window-state.
void register_plugins(hostkit::Builder& builder);

}  // namespace host
