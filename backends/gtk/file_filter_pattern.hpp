#pragma once
// The glob pattern of a file-dialog filter for one extension.

#include <string>
#include <string_view>

namespace gtk {

// "*." followed by `extension` taken literally: each of GTK's glob characters
// ("[", "]", "*", "?" and the escape "\" itself) gets a "\" before it, so a
// filter for "c[1]" lists "a.c[1]" and not "a.c1".
std::string extension_glob_pattern(std::string_view extension);

}  // namespace gtk
