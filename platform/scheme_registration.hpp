#pragma once
// Registration of a URL scheme for the current user, so that opening a URL
// of the scheme starts this program with the URL as its only argument.

#include <string>

#include "util/result.hpp"

namespace platform {

// Windows: the four registry values under HKCU\Software\Classes\<scheme>.
// Linux: a desktop entry in the user's applications folder and the user's
// default handler for x-scheme-handler/<scheme> in mimeapps.list.
// The first failing step ends it with that failure.
util::Status register_url_scheme(const std::string& scheme, const std::string& identifier);

}  // namespace platform
