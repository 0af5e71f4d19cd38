// Wall-clock helpers of the whole-process benchmarks.
#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

namespace tw::bench {

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value of the runs: one slow run of a loaded machine does not move it.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace tw::bench
