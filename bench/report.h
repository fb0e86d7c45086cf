#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace talvex::bench {

struct Summary {
  double Median = 0;
  double P99 = 0;
  double Max = 0;
  double Min = 0;
  double StdDev = 0;
  size_t Count = 0;
};

inline Summary Summarise(std::vector<double> samples) {
  Summary s;
  s.Count = samples.size();
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double q) {
    return samples[std::min(samples.size() - 1,
                            static_cast<size_t>(q * (samples.size() - 1) + 0.5))];
  };
  s.Median = at(0.5);
  s.P99 = at(0.99);
  s.Max = samples.back();
  s.Min = samples.front();
  double mean = 0;
  for (double v : samples) mean += v;
  mean /= static_cast<double>(samples.size());
  double var = 0;
  for (double v : samples) var += (v - mean) * (v - mean);
  s.StdDev = std::sqrt(var / static_cast<double>(samples.size()));
  return s;
}

// One row of the benchmark table: figure, median, p99, max, target, verdict.
// Rows are tab-separated so that bench/run can align them.
inline void Row(const std::string& figure, const Summary& s, const std::string& unit,
                const std::string& target, bool pass) {
  std::printf("ROW\t%s\t%.3f %s\t%.3f %s\t%.3f %s\t%s\t%s\n", figure.c_str(), s.Median,
              unit.c_str(), s.P99, unit.c_str(), s.Max, unit.c_str(), target.c_str(),
              pass ? "pass" : "FAIL");
}

inline void Row(const std::string& figure, double value, const std::string& unit,
                const std::string& target, bool pass) {
  std::printf("ROW\t%s\t%.3f %s\t-\t-\t%s\t%s\n", figure.c_str(), value, unit.c_str(),
              target.c_str(), pass ? "pass" : "FAIL");
}

inline void Info(const std::string& figure, double value, const std::string& unit) {
  std::printf("ROW\t%s\t%.3f %s\t-\t-\t-\t-\n", figure.c_str(), value, unit.c_str());
}

}  // namespace talvex::bench
