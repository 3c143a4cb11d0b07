#pragma once
// One line of a benchmark's summary: a figure of one subject beside the same
// figure of another, the median of each over the rounds, the median of their
// ratios in the rounds that have both (paired: a machine whose speed drifts
// during the run moves both figures of a round alike), the goal and its
// verdict.
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Goal {
  enum class Kind {
    None,         // shown for comparison only
    AtMostRatio,  // paired ratio <= ratio
    NoMore,       // no more than the other's (paired ratio <= 1)
    // No more than the other's by the medians of the rounds: for counts that
    // are zero in most rounds, whose paired ratios exist only in the rounds
    // where the other's count is not.
    MedianNoMore,
  };
  Kind kind = Kind::None;
  double ratio = 0;
};

// One figure of one subject in each round; nothing for a round it failed.
using PerRound = std::vector<std::optional<double>>;

// The column heads for the two subjects.
void print_comparison_head(const std::string& subject, const std::string& against);

// True unless the goal is missed (or cannot be judged for want of rounds).
bool print_comparison(const std::string& what, const PerRound& value, const PerRound& against, Goal goal,
                      int decimals);

}  // namespace bench
