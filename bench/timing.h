// Wall-clock helpers of the whole-process benchmarks.
#pragma once
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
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

// One warm-up run of each, then `runs` rounds of `a` and `b` in turn, so that a change of the
// machine's load falls on both; a negative time is a failed run, and then false.
inline bool Interleaved(int runs, const std::function<double()>& a, const std::function<double()>& b,
                        std::vector<double>& as, std::vector<double>& bs) {
  if (a() < 0 || b() < 0) return false;
  for (int r = 0; r < runs; ++r) {
    const double x = a(), y = b();
    if (x < 0 || y < 0) return false;
    as.push_back(x);
    bs.push_back(y);
  }
  return true;
}

// The figures a staged run appended to a file, one a line.
inline std::vector<double> FiguresOfLines(const std::string& text) {
  std::vector<double> figures;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) figures.push_back(std::atof(line.c_str()));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return figures;
}

// A run that went wrong prints why, and no figure, and fails the benchmark.
[[noreturn]] inline void Fail(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::exit(1);
}

}  // namespace tw::bench
