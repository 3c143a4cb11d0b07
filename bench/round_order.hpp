#pragma once
// The order in which the subjects run in one round: forward in odd rounds,
// backward in even ones, so that a machine that slows down or speeds up
// during the run favours none of them.
#include <cstddef>
#include <vector>

namespace bench {

std::vector<std::size_t> round_order(std::size_t subjects, int round);

}  // namespace bench
