#pragma once
// RFC 3339 date-times ("2026-05-01T12:30:00.5+02:00") as release dates.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace hostkit {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t nanosecond = 0;
  int offset_minutes = 0;  // east of UTC
};

// Errors read like "the 'month' component could not be parsed". A second of
// 60 is a leap second, valid only at the end of a month in UTC, and is kept
// (and written back) as 60.
util::Result<DateTime> parse_rfc3339(std::string_view text);

// Seconds without fraction when it is zero, else the fraction's significant
// digits; offset "Z" for UTC, else "+hh:mm".
std::string format_rfc3339(const DateTime& value);

}  // namespace hostkit
