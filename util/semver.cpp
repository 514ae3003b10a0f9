/*
 * Parses semantic-version text. Build metadata is split off at the first '+', then the pre-release
 * at the first '-' of what remains, and the three dot-separated numbers and both identifier lists
 * are validated, each failure becoming a Result error with a message. to_string rebuilds the text
 * from the parts. The ordering compares the numbers, then whether a pre-release exists, then
 * pre-release identifiers and finally build identifiers, both lists through compare_identifiers.
 */
#include "util/semver.hpp"

#include <algorithm>

#include "util/ascii.hpp"

namespace util {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Digits and leading zeros are checked first, so parse_ascii_decimal can fail only on overflow;
// "18446744073709551616" gives the exceeds message.
Result<uint64_t> parse_number(std::string_view s, const char* what) {
  if (!is_digits(s)) return make_error(std::string("invalid ") + what + " version number");
  if (s.size() > 1 && s[0] == '0')
    return make_error(std::string("invalid leading zero in ") + what + " version number");
  const auto value = parse_ascii_decimal(s);
  if (!value)
    return make_error(std::string("value of ") + what + " version number exceeds u64::MAX");
  return *value;
}

enum class Identifiers { kPreRelease, kBuild };

// An empty list or an empty segment is an error, so "1.0.0-", "1.0.0-a..b" and "1.0.0-a." all
// fail. Leading zeros are rejected only in numeric pre-release identifiers: build "009" passes.
Result<std::vector<std::string>> parse_identifiers(std::string_view s, Identifiers kind) {
  std::vector<std::string> ids;
  const bool pre = kind == Identifiers::kPreRelease;
  const char* what = pre ? "pre-release" : "build metadata";
  if (s.empty()) return make_error(std::string("empty identifier segment in ") + what);
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    // When there is no further dot, npos makes substr take the rest of the text as the last
    // identifier.
    const std::string_view id =
        s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty()) return make_error(std::string("empty identifier segment in ") + what);
    if (!std::all_of(id.begin(), id.end(), is_identifier_char))
      return make_error(std::string("unexpected character in ") + what + " identifier");
    if (pre && is_digits(id) && id.size() > 1 && id[0] == '0')
      return make_error("invalid leading zero in pre-release identifier");
    ids.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return ids;
}

// Numeric identifiers by value, of any length. Build metadata may carry
// leading zeros ("009" is 9, below "10"); equal values with different zeros
// order the shorter text first, so only identical identifiers are equal.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // find_first_not_of gives npos for all zeros, and the min clamps it, so "000" and "0" both
  // reduce to an empty value.
  const std::string_view a_value = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string_view b_value = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  // A longer stripped digit run is the larger number, so identifiers of any length compare without
  // overflow.
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  if (auto c = a_value.compare(b_value); c != 0) return c <=> 0;
  // Equal values are ordered by raw length: "0" ranks below "000".
  return a.size() <=> b.size();
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const bool an = is_digits(a[i]), bn = is_digits(b[i]);
    if (an && bn) {
      if (auto c = compare_numeric(a[i], b[i]); c != 0) return c;
    } else if (an != bn) {
      // A numeric identifier ranks below an alphanumeric one.
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a[i].compare(b[i]); c != 0) {
      return c <=> 0;
    }
  }
  // With an equal shared prefix, fewer identifiers ranks lower: "alpha" ranks below "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace

Result<Semver> Semver::parse(std::string_view text) {
  std::string_view core = text;
  std::string_view pre, build;
  bool has_pre = false, has_build = false;
  // The '+' is taken first so a '-' inside build metadata is not read as a pre-release:
  // "1.0.0+b-1" has build "b-1" and no pre-release.
  if (const size_t plus = core.find('+'); plus != core.npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  // Only the first '-' splits, so "1.0.0-a-b" has the single pre-release identifier "a-b".
  if (const size_t dash = core.find('-'); dash != core.npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  if (text.empty()) return make_error("empty string, expected a semver version");
  Semver v;
  const size_t d1 = core.find('.');
  if (d1 == core.npos)
    return make_error("unexpected end of input while parsing minor version number");
  const size_t d2 = core.find('.', d1 + 1);
  if (d2 == core.npos)
    return make_error("unexpected end of input while parsing patch version number");
  auto major = parse_number(core.substr(0, d1), "major");
  if (!major) return major.error();
  auto minor = parse_number(core.substr(d1 + 1, d2 - d1 - 1), "minor");
  if (!minor) return minor.error();
  auto patch = parse_number(core.substr(d2 + 1), "patch");
  if (!patch) return patch.error();
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (has_pre) {
    auto ids = parse_identifiers(pre, Identifiers::kPreRelease);
    if (!ids) return ids.error();
    v.pre = std::move(*ids);
  }
  if (has_build) {
    auto ids = parse_identifiers(build, Identifiers::kBuild);
    if (!ids) return ids.error();
    v.build = std::move(*ids);
  }
  return v;
}

std::string Semver::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (size_t i = 0; i < pre.size(); ++i) s += (i == 0 ? "-" : ".") + pre[i];
  for (size_t i = 0; i < build.size(); ++i) s += (i == 0 ? "+" : ".") + build[i];
  return s;
}

std::strong_ordering operator<=>(const Semver& a, const Semver& b) {
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  if (a.patch != b.patch) return a.patch <=> b.patch;
  // A version without pre-release ranks above one with.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifiers(a.pre, b.pre); c != 0) return c;
  // Build metadata breaks the last tie, so only identical versions compare equal: 1.0.0+a differs
  // from 1.0.0.
  return compare_identifiers(a.build, b.build);
}

}  // namespace util
