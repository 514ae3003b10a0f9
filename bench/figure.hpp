#pragma once
// What the benchmark programs share: the median of repeated runs, and one
// line per figure for bench/run's closing table, beside each program's own
// readable output:
//   @figure|<what>|<ours>|<unit>|<reference>|<reference value>|<ratio>|<target>
// Fields without a value are "-".

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figure {
  std::string what;
  double ours = 0;
  std::string unit;
  std::string reference;  // empty when the figure has none
  double reference_value = 0;
  double ratio = 0;   // ours against the reference (or the target's base)
  double target = 0;  // the largest ratio allowed; 0 when none is set
};

inline void print_figure(const Figure& f) {
  const auto number = [](double value, bool present) {
    if (!present) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return std::string(text);
  };
  const bool has_reference = !f.reference.empty();
  std::printf("@figure|%s|%s|%s|%s|%s|%s|%s\n", f.what.c_str(), number(f.ours, true).c_str(),
              f.unit.c_str(), has_reference ? f.reference.c_str() : "-",
              number(f.reference_value, has_reference).c_str(),
              number(f.ratio, f.ratio > 0).c_str(), number(f.target, f.target > 0).c_str());
  std::fflush(stdout);
}

}  // namespace bench
