/*
 * Builds a GTK file-filter glob for one extension, escaping each glob character so it matches
 * literally.
 */
#include "backends/gtk/file_filter_pattern.hpp"

namespace gtk {

std::string extension_glob_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace gtk
