#pragma once
// Reads the arguments of the opener's page commands:
//   open_url            {url, with?}   (the page may not choose the program)
//   reveal_item_in_dir  {path} or {paths: [path, ...]}

#include <string>

#include "shell/invoke.hpp"

namespace hostkit {

// The address to open.
util::Result<std::string> read_open_url_args(const InvokeBody& body);
// The item to show in its folder.
util::Result<std::string> read_reveal_args(const InvokeBody& body);

}  // namespace hostkit
