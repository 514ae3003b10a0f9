#pragma once
// The GTK 3 + WebKitGTK back end of the shell.

#include <memory>
#include <string>

#include "shell/gui.hpp"

namespace gtk {

// Initialises GTK on the calling thread, which becomes the main thread;
// fails without a display. A hostkit::GuiFactory.
util::Result<std::unique_ptr<hostkit::Gui>> create_gui(const std::string& identifier);

}  // namespace gtk
