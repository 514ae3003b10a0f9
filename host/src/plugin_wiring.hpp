#pragma once
// The eight shell plugins, registered in their fixed order.

#include "shell/builder.hpp"

namespace host {

// single-instance, deep-link, opener, dialog, fs, updater, process, window-state.
void register_plugins(hostkit::Builder& builder);
// The same, with `updater` in the updater's place (test programs give it an
// extra certificate authority).
void register_plugins(hostkit::Builder& builder, std::unique_ptr<hostkit::Plugin> updater);

}  // namespace host
