/*
 * Keeps one token bucket per source. A bucket starts full at burst, take spends one token, and
 * refill adds one per whole interval elapsed, capped at burst. Once the map exceeds sixteen
 * entries, buckets that have refilled completely are removed.
 */
#include "trellis/notifications/notification_budget.hpp"

#include <iterator>

namespace trellis {

namespace {

// Sources whose budget is whole again are forgotten past this many.
constexpr std::size_t sources_kept = 16;

}  // namespace

NotificationBudget::NotificationBudget(std::size_t burst, Clock::duration interval)
    : burst_(burst), interval_(interval) {}

void NotificationBudget::refill(Bucket& bucket, Clock::time_point now) const {
  if (now <= bucket.counted_from) return;
  // Example with burst 3, interval 1s, left 0 and 2.5s elapsed: intervals is 2, so left becomes 2.
  // counted_from moves forward 2s, so the half interval still counts toward the next token.
  const auto intervals = static_cast<std::size_t>((now - bucket.counted_from) / interval_);
  if (bucket.left + intervals >= burst_) {
    bucket.left = burst_;
    bucket.counted_from = now;
    return;
  }
  bucket.left += intervals;
  bucket.counted_from += interval_ * static_cast<Clock::rep>(intervals);
}

bool NotificationBudget::take(const std::string& source, Clock::time_point now) {
  if (buckets_.size() > sources_kept) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      refill(it->second, now);
      it = it->second.left == burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [at, added] = buckets_.try_emplace(source, Bucket{burst_, now});
  Bucket& bucket = at->second;
  if (!added) refill(bucket, now);
  if (bucket.left == 0) return false;
  --bucket.left;
  return true;
}

}  // namespace trellis
