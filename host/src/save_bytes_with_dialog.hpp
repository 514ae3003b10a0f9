#pragma once
// The blocking half of a page download's save: the "save as" dialog, then the
// write of the bytes to the chosen file.

#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/invoke.hpp"
#include "util/result.hpp"

namespace host {

// The dialog gave a URL that names no local file.
inline constexpr std::string_view kUrlNotPathText = "URL is not a valid path";

// Shows the save dialog (owned by the window "main" when it exists) with
// `file_name` suggested and a filter for its extension, and writes `bytes`
// to the chosen file. Gives true when written, false when the user
// cancelled, or the error text. Blocks: runs on the runtime's blocking pool.
// `bytes` is taken by value so that the caller moves its buffer in and it is
// freed as soon as the write is done.
util::Result<bool> save_bytes_with_dialog(const hostkit::AppHandle& app, std::string file_name,
                                          hostkit::Bytes bytes);

}  // namespace host
