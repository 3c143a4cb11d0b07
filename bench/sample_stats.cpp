/*
 * Order statistics over benchmark samples: each function takes its vector by value and sorts that
 * copy, so the caller's order is kept; fixed formats a result for printing.
 */
#include "bench/sample_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

// An even count at fraction 0.5 averages the two middle samples; every other case takes nearest
// rank ceil(fraction * n), clamped to 1..n. For n = 5 and 0.9, ceil(4.5) = 5 gives index 4;
// fraction 0 clamps to index 0.
double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  if (fraction == 0.5 && samples.size() % 2 == 0) {
    return (samples[samples.size() / 2 - 1] + samples[samples.size() / 2]) / 2;
  }
  const double rank = std::ceil(fraction * static_cast<double>(samples.size()));
  const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(samples.size()))) - 1;
  return samples[index];
}

double lattice_median(std::vector<double> samples, double step) {
  // An empty set or a non-positive step falls back to the plain median.
  if (samples.empty() || step <= 0) return median(std::move(samples));
  std::sort(samples.begin(), samples.end());
  // middle lies inside its own step, so within is at least 1 and the division cannot be by zero.
  const double middle = samples[samples.size() / 2];
  const auto below = static_cast<double>(
      std::lower_bound(samples.begin(), samples.end(), middle - step / 2) - samples.begin());
  const auto within = static_cast<double>(
      std::upper_bound(samples.begin(), samples.end(), middle + step / 2) - samples.begin()) - below;
  const double half = static_cast<double>(samples.size()) / 2;
  // For {0, 0, 20, 20, 20} with step 20: middle 20, below 2, within 3, half 2.5, giving 10 + 20 *
  // 0.5 / 3 = 13.33.
  return middle - step / 2 + step * (half - below) / within;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
