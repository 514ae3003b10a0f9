#pragma once
// A scheme request's body, read whole into one buffer that is sized up front
// from the length the request declares.

#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace gtk {

// A Content-Length value: decimal digits only (no sign, no blanks); nothing
// for anything else, a value too large for 64 bits included.
std::optional<uint64_t> parse_declared_length(std::string_view value);

// Reads `stream` to its end. `declared_length` only sets aside room before
// the first byte, never more than kMaxPresizedBody: the stream decides what
// the body is. A body longer than declared is read whole, a shorter one is
// kept as it came and the room it did not use is given back. A failed read
// fails the whole body rather than cut it short.
util::Result<std::vector<uint8_t>> read_request_body(GInputStream* stream,
                                                     std::optional<uint64_t> declared_length);

// As much room as the largest JSON arguments of the command channel take;
// a longer body grows its buffer as its bytes arrive.
inline constexpr size_t kMaxPresizedBody = 64u * 1024 * 1024;

}  // namespace gtk
