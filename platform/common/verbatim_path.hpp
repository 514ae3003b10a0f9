#pragma once
// The executable path as written into the registry: Windows may report the
// program file in the verbatim form "\\?\C:\...". Other programs that run the
// registered command expect an ordinary path, so the prefix is dropped
// whenever the remaining text is a plain drive path that means the same file.

#include <string>
#include <string_view>

namespace platform {

// True when `name` (one path component, UTF-16) is a reserved device name:
// AUX, NUL, PRN, CON, COM1-COM9 or LPT1-LPT9 in any ASCII letter case, judged
// on the part before the last dot with trailing spaces and dots removed.
bool is_reserved_device_name(std::u16string_view name);

// Returns `path` without its "\\?\" prefix when it is "\\?\X:\..." and the
// rest is an ordinary drive path (at most 260 units; every name 1-255 units,
// valid UTF-16, no control characters or < > : " / \ | ? *, not ending in a
// space or dot, not a reserved device name). Otherwise returns `path` as is.
std::u16string strip_verbatim_prefix(std::u16string_view path);

}  // namespace platform
