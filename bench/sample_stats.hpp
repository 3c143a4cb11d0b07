#pragma once
// Order statistics of a benchmark's samples.
#include <string>
#include <vector>

namespace bench {

// The sample at that fraction of the sorted samples (0.5 is the median, by
// the nearest rank); 0 when there are none.
double percentile(std::vector<double> samples, double fraction);
inline double median(std::vector<double> samples) { return percentile(std::move(samples), 0.5); }

// The median of samples that a coarse clock rounded to a lattice (the page's
// clock ticks in steps of 20 us even when isolated): the step that holds the
// median, interpolated by how many samples fall below and inside it, so that
// differences smaller than one step still show. Step 0 means no rounding.
double lattice_median(std::vector<double> samples, double step);

// A number with that many decimals.
std::string fixed(double value, int decimals);

}  // namespace bench
