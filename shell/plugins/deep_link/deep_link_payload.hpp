#pragma once
// Reading the payload of the "deep-link://new-url" event.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {

// The payload must be one JSON array, with only white space around and
// between its tokens, whose every item is a string holding an absolute URL.
// Gives the URLs' serialised texts in order, or nothing when any of this
// fails: a bad event is ignored as a whole.
std::optional<std::vector<std::string>> read_deep_link_payload(std::string_view payload);

// The script that raises `lx:deep-link` on the page's window; its detail is
// `compact_list`, a compact JSON list of URL texts.
std::string deep_link_event_script(std::string_view compact_list);

}  // namespace hostkit
