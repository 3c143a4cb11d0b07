/*
 * Keeps each window's unanswered calls as release callbacks, at most per_page per label; forget
 * runs and drops one label's callbacks, and the destructor forgets every label in turn.
 */
#include "trellis/page/unanswered_calls.hpp"

#include <utility>

namespace trellis::detail {

UnansweredCalls::~UnansweredCalls() {
  while (!held_.empty()) forget(held_.begin()->first);
}

bool UnansweredCalls::hold(const std::string& label, Release release) {
  auto& calls = held_[label];
  if (calls.size() >= per_page) return false;
  calls.push_back(std::move(release));
  return true;
}

void UnansweredCalls::forget(const std::string& label) {
  auto found = held_.find(label);
  if (found == held_.end()) return;
  // The calls are moved out and the entry erased before any release runs, so a release that
  // reenters hold or forget finds the map already settled.
  std::vector<Release> calls = std::move(found->second);
  held_.erase(found);
  for (const auto& release : calls) release();
}

std::size_t UnansweredCalls::held(const std::string& label) const {
  auto found = held_.find(label);
  return found == held_.end() ? 0 : found->second.size();
}

}  // namespace trellis::detail
