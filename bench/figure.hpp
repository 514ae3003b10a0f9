#pragma once
// What the benchmark programs share: the spread of repeated runs, and one
// line per figure for bench/run's closing table, beside each program's own
// readable output:
//   @figure|<what>|<unit>|<ours>|<reference>|<reference value>|<ratio>|<target>
// <ours>, <reference value> and <ratio> are "min/median/max" (the ratio's
// taken over the rounds' own ratios); fields without a value are "-".
// bench/figures.py writes the same line from the scripts.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

inline Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  const double median =
      values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {values.front(), median, values.back()};
}

inline double median(std::vector<double> values) { return spread_of(std::move(values)).median; }

// Each `ours[i] / reference[i]`: the ratios of rounds that ran side by side.
inline std::vector<double> ratios(const std::vector<double>& ours,
                                  const std::vector<double>& reference) {
  std::vector<double> out;
  for (size_t i = 0; i < ours.size() && i < reference.size(); ++i)
    out.push_back(ours[i] / reference[i]);
  return out;
}

struct Figure {
  std::string what;
  std::string unit;
  std::vector<double> ours;
  std::string reference;  // empty when the figure has none
  std::vector<double> reference_values;
  std::vector<double> ratios;  // the rounds' ratios, ours against the reference
  double target = 0;           // the largest median ratio allowed; 0 when none is set
};

inline std::string spread_text(const std::vector<double>& values) {
  if (values.empty()) return "-";
  const Spread s = spread_of(values);
  char text[96];
  std::snprintf(text, sizeof text, "%.4g/%.4g/%.4g", s.min, s.median, s.max);
  return text;
}

inline void print_figure(const Figure& f) {
  char target[32] = "-";
  if (f.target > 0) std::snprintf(target, sizeof target, "%.4g", f.target);
  std::printf("@figure|%s|%s|%s|%s|%s|%s|%s\n", f.what.c_str(), f.unit.c_str(),
              spread_text(f.ours).c_str(), f.reference.empty() ? "-" : f.reference.c_str(),
              spread_text(f.reference_values).c_str(), spread_text(f.ratios).c_str(), target);
  std::fflush(stdout);
}

}  // namespace bench
