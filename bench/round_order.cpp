/*
 * Odd rounds give 0 to n-1 and even rounds the reverse: 3 subjects in round 2 give 2, 1, 0.
 */
#include "bench/round_order.hpp"

#include <algorithm>
#include <numeric>

namespace bench {

std::vector<std::size_t> round_order(std::size_t subjects, int round) {
  std::vector<std::size_t> order(subjects);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (round % 2 == 0) std::reverse(order.begin(), order.end());
  return order;
}

}  // namespace bench
