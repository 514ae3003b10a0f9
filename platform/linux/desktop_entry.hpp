#pragma once
// Texts of the XDG files that make this program the handler of a URL scheme:
// the desktop entry and the user's mimeapps.list. Pure text work, no files.

#include <string>
#include <string_view>

namespace platform::linux_impl {

// True for a scheme of RFC 3986 form: a letter, then letters, digits, "+",
// "-" or ".".
bool is_valid_scheme(std::string_view scheme);

// True for an identifier usable in a desktop file id: letters, digits, "-",
// "_" and ".", not starting with ".".
bool is_valid_desktop_id_part(std::string_view text);

// File name (desktop file id) of the entry handling `scheme`, one per scheme
// so that several schemes of one program do not overwrite each other:
// identifier + "-" + lower-cased scheme ("+" becomes "_") + ".desktop".
std::string scheme_handler_file_name(std::string_view identifier, std::string_view scheme);

// One argument of an Exec line: enclosed in double quotes with `"`, "`",
// `$` and `\` escaped by a backslash, "%" doubled, then the string-value
// escapes applied (so a backslash in the argument ends up as four).
std::string quote_exec_argument(std::string_view argument);

// The whole desktop entry for the executable `exe` (UTF-8).
std::string scheme_handler_desktop_entry(std::string_view identifier, std::string_view scheme,
                                         std::string_view exe);

// `mimeapps` with the default handler of x-scheme-handler/<scheme> set to
// `desktop_id` in [Default Applications]. Every other line, section and
// comment stays byte for byte; the section is appended when missing.
std::string with_default_scheme_handler(std::string_view mimeapps, std::string_view scheme,
                                        std::string_view desktop_id);

}  // namespace platform::linux_impl
