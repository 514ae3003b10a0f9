#pragma once
// Semantic versions (semver.org 2.0.0): parsing, normal form and ordering.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace util {

struct Semver {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers
  std::vector<std::string> build;  // build-metadata identifiers

  static Result<Semver> parse(std::string_view text);
  std::string to_string() const;

  // Semantic-version precedence, with build metadata compared identifier by
  // identifier (in the same manner as the pre-release) as the last tie-break.
  friend std::strong_ordering operator<=>(const Semver& a, const Semver& b);
  friend bool operator==(const Semver& a, const Semver& b) { return (a <=> b) == 0; }
};

}  // namespace util
