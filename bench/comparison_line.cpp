/*
 * Prints aligned summary lines: a head naming the two subjects, then for each figure the median of
 * each subject's rounds that have a value, the median of the paired per-round ratios and a verdict
 * against the goal, whose result the caller folds into its all-goals flag.
 */
#include "bench/comparison_line.hpp"

#include <cstdio>
#include <iostream>

#include "bench/sample_stats.hpp"

namespace bench {

namespace {

std::vector<double> present(const PerRound& rounds) {
  std::vector<double> values;
  for (const auto& v : rounds) {
    if (v) values.push_back(*v);
  }
  return values;
}

}  // namespace

void print_comparison_head(const std::string& subject, const std::string& against) {
  char head[256];
  std::snprintf(head, sizeof head, "%-36s %12s %12s %8s   %s", "", subject.c_str(), against.c_str(), "ratio", "goal");
  std::cout << head << "\n";
}

bool print_comparison(const std::string& what, const PerRound& value, const PerRound& against, Goal goal,
                      int decimals) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < value.size() && i < against.size(); ++i) {
    // A round gives a ratio only when both subjects have a value and the other's is above zero:
    // rounds {10,20}, {12,none}, {9,0} give the single ratio 0.5.
    if (value[i] && against[i] && *against[i] > 0) ratios.push_back(*value[i] / *against[i]);
  }
  const auto values = present(value);
  const auto againsts = present(against);
  const double a = median(values);
  const double b = median(againsts);
  const bool judged = !ratios.empty();
  const double ratio = median(ratios);
  // Without any paired ratio a goal is missed, except that NoMore falls back to the medians and
  // MedianNoMore never uses ratios.
  bool met = judged;
  std::string goal_text;
  if (goal.kind == Goal::Kind::AtMostRatio) {
    // With a goal of 1.05, a ratio of 1.04 is met and 1.06 is missed.
    met = judged && ratio <= goal.ratio;
    goal_text = "<= " + fixed(goal.ratio, 2) + "x";
  } else if (goal.kind == Goal::Kind::NoMore) {
    // A floor of zero leaves no ratio: then the difference decides.
    met = judged ? ratio <= 1.0 : !values.empty() && !againsts.empty() && a <= b;
    goal_text = "<= floor";
  } else if (goal.kind == Goal::Kind::MedianNoMore) {
    met = !values.empty() && !againsts.empty() && a <= b;
    goal_text = "<= floor";
  }
  const char* verdict = goal.kind == Goal::Kind::None ? "" : met ? "met" : "MISSED";
  char line[256];
  std::snprintf(line, sizeof line, "%-36s %12s %12s %8s   %-9s %s", what.c_str(),
                values.empty() ? "-" : fixed(a, decimals).c_str(), againsts.empty() ? "-" : fixed(b, decimals).c_str(),
                judged ? fixed(ratio, 3).c_str() : "-", goal_text.c_str(), verdict);
  std::cout << line << "\n";
  // A None goal never counts as missed, whatever the rounds gave.
  return goal.kind == Goal::Kind::None || met;
}

}  // namespace bench
