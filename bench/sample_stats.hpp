#pragma once
// Order statistics of a benchmark's samples.
#include <string>
#include <vector>

namespace bench {

// The sample at that fraction of the sorted samples (0.5 is the median, by
// the nearest rank); 0 when there are none.
double percentile(std::vector<double> samples, double fraction);
inline double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }

// A number with that many decimals.
std::string fixed(double value, int decimals);

}  // namespace bench
