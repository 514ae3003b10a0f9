#pragma once
// The file name that the "save as" dialog suggests for a page download:
// decoding the page's percent-encoded header, cleaning the name, and the
// dialog's one file-type filter derived from it.

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Suggested when the page gives no usable name.
inline constexpr std::string_view kDefaultFileName = "Lorivex";

// Decodes the value of the "x-lx-filename" header. Gives nothing when a byte
// is outside TAB and 0x20-0x7E. Percent escapes are decoded in one pass
// (a "%" not followed by two hex digits stays as it is; "+" stays "+"), and
// the bytes are read as UTF-8 with U+FFFD for each invalid sequence.
std::optional<std::string> decode_file_name_header(std::string_view value);

// Makes a decoded name safe to suggest: control characters and < > : " / \ | ? *
// become "_", white space is trimmed, trailing dots go, white space is
// trimmed again, and an empty result becomes kDefaultFileName.
std::string sanitize_file_name(std::string_view name);

// The text after the last "."; nothing when there is no "." or the only one
// is the first character (".env"). "report." has the empty extension.
std::optional<std::string> file_name_extension(std::string_view name);

// The filter label for an extension: its Unicode full upper-case form
// ("csv" -> "CSV", "ß" -> "SS").
std::string file_filter_label(std::string_view extension);

}  // namespace host
