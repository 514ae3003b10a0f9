#pragma once
// The files of its own origin an HTML page loads as it starts: its script
// sources and the style sheets and preloads it links. The asset server
// decodes these ahead, while the web engine still starts.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {

// At most this many are listed; a page naming more keeps the rest to the
// usual serving.
inline constexpr size_t kMostPageReferences = 256;

// The paths (as in an address: "/assets/app.js") that `html`, served at
// `page_path`, names in <script src>, and in <link href> whose rel is
// "stylesheet", "modulepreload" or "preload"; in document order, each once.
// Relative names are taken against the page's folder; addresses of another
// origin or scheme, and anything in comments or in a script's text, are left
// out.
std::vector<std::string> page_references(std::string_view html, std::string_view page_path);

}  // namespace hostkit
