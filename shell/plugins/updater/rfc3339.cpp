/*
 * Parses and formats RFC 3339 date-times with a small forward-only Reader. parse_rfc3339 reads six
 * fixed-width fields from a table, then an optional fraction and a required offset. Only once the
 * whole text is consumed does it check field ranges, so a syntax error is reported before a range
 * error. format_rfc3339 writes the reverse, trimming the fraction and writing Z for a zero offset.
 */
#include "shell/plugins/updater/rfc3339.hpp"

#include <cstdio>

namespace hostkit {
namespace {

// A cursor over the text: pos_ moves only past accepted characters, and each error names the
// component being read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Exactly `digits` decimal digits.
  util::Result<int> number(int digits, const char* component) {
    // Too few characters fails before any digit is read; pos_ stays unchanged on every failure.
    if (text_.size() < pos_ + digits) return could_not_parse(component);
    int value = 0;
    for (int i = 0; i < digits; ++i) {
      char c = text_[pos_ + i];
      if (c < '0' || c > '9') return could_not_parse(component);
      value = value * 10 + (c - '0');
    }
    pos_ += digits;
    return value;
  }

  util::Status literal(std::string_view options, const char* component) {
    // Accepts exactly one character, any of those in options.
    if (pos_ < text_.size() && options.find(text_[pos_]) != std::string_view::npos) {
      ++pos_;
      return {};
    }
    return could_not_parse(component);
  }

  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool peek_digit() const {
    return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
  }
  // No bounds check; callers peek first.
  char take() { return text_[pos_++]; }
  bool done() const { return pos_ == text_.size(); }

  static util::Error could_not_parse(const char* component) {
    return util::make_error(std::string("the '") + component + "' component could not be parsed");
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

util::Error out_of_range(const char* component) {
  return util::make_error(std::string("the '") + component + "' component is out of range");
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Callers check that month is 1-12 first. February has 29 days in leap years, e.g. 2000 but not
  // 1900.
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// A leap second is the 61st second of the last minute of a month in UTC.
// Offsets stay within a day, so that minute is either 23:59 of the local
// day, or, east of UTC, the minute before the local midnight of the 1st.
bool is_leap_second(const DateTime& dt) {
  // Converts local time to minutes after UTC midnight of the local date. Example: 08:59 at +09:00
  // gives 539 - 540 = -1, the last UTC minute of the previous day, accepted only on the 1st.
  const int utc_minute = dt.hour * 60 + dt.minute - dt.offset_minutes;
  if (utc_minute == 23 * 60 + 59) return dt.day == days_in_month(dt.year, dt.month);
  return utc_minute == -1 && dt.day == 1;
}

}  // namespace

util::Result<DateTime> parse_rfc3339(std::string_view text) {
  Reader in(text);
  DateTime dt;
  struct Field {
    int DateTime::*field;
    int digits;
    const char* name;
    const char* separator;  // accepted characters after the field, or nullptr
  };
  // Each field is read with a fixed digit count and then one of its separator characters; date and
  // time may be split by T or t.
  static constexpr Field kFields[] = {
      {&DateTime::year, 4, "year", "-"},     {&DateTime::month, 2, "month", "-"},
      {&DateTime::day, 2, "day", "Tt"},      {&DateTime::hour, 2, "hour", ":"},
      {&DateTime::minute, 2, "minute", ":"}, {&DateTime::second, 2, "second", nullptr},
  };
  for (const auto& f : kFields) {
    auto value = in.number(f.digits, f.name);
    if (!value) return std::move(value).error();
    dt.*f.field = *value;
    if (f.separator) {
      auto sep = in.literal(f.separator, f.name);
      // Rebuilt from the message because literal gives a Status, not a Result.
      if (!sep) return util::make_error(sep.error_message());
    }
  }
  if (in.peek('.')) {
    in.take();
    if (!in.peek_digit()) return Reader::could_not_parse("subsecond");
    // The first digit is tenths of a second: .5 gives 500000000 and .123 gives 123000000. After
    // nine digits scale reaches 0, so further digits are read but add nothing.
    uint32_t scale = 100000000;
    while (in.peek_digit()) {
      uint32_t digit = static_cast<uint32_t>(in.take() - '0');
      dt.nanosecond += digit * scale;  // digits past nanoseconds are dropped
      scale /= 10;
    }
  }
  if (in.peek('Z') || in.peek('z')) {
    in.take();
  } else if (in.peek('+') || in.peek('-')) {
    int sign = in.take() == '-' ? -1 : 1;
    auto hours = in.number(2, "offset hour");
    if (!hours) return std::move(hours).error();
    if (auto sep = in.literal(":", "offset minute"); !sep)
      return util::make_error(sep.error_message());
    auto minutes = in.number(2, "offset minute");
    if (!minutes) return std::move(minutes).error();
    if (*hours > 23) return out_of_range("offset hour");
    if (*minutes > 59) return out_of_range("offset minute");
    // Example: -05:30 gives -330, and -00:00 gives 0, the same as Z.
    dt.offset_minutes = sign * (*hours * 60 + *minutes);
  } else {
    return Reader::could_not_parse("offset hour");
  }
  if (!in.done()) return util::make_error("unexpected trailing characters");

  // Ranges are checked only after the text has parsed fully; the year may be any four digits.
  if (dt.month < 1 || dt.month > 12) return out_of_range("month");
  if (dt.day < 1 || dt.day > days_in_month(dt.year, dt.month)) return out_of_range("day");
  if (dt.hour > 23) return out_of_range("hour");
  if (dt.minute > 59) return out_of_range("minute");
  // Second 60 passes only when is_leap_second places it in the last UTC minute of a month.
  if (dt.second > 60 || (dt.second == 60 && !is_leap_second(dt))) return out_of_range("second");
  return dt;
}

std::string format_rfc3339(const DateTime& v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", v.year, v.month, v.day,
                v.hour, v.minute, v.second);
  std::string out = buffer;
  if (v.nanosecond != 0) {
    // Padded to nine digits, then trailing zeros are cut, so 500000000 becomes .5.
    std::snprintf(buffer, sizeof buffer, ".%09u", v.nanosecond);
    std::string fraction = buffer;
    while (fraction.back() == '0') fraction.pop_back();
    out += fraction;
  }
  // A zero offset is always written as Z, so a parsed -00:00 formats as Z.
  if (v.offset_minutes == 0) {
    out += 'Z';
  } else {
    // Example: -330 is written as -05:30.
    int magnitude = v.offset_minutes < 0 ? -v.offset_minutes : v.offset_minutes;
    std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", v.offset_minutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    out += buffer;
  }
  return out;
}

}  // namespace hostkit
