#pragma once
// How many notifications each page may show in a short time: a burst of
// them, then one more each interval. Past that a page's notifications are
// dropped, so that a page that makes thousands in a loop does not flood the
// notification service nor keep thousands of them in the program.
#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace trellis {

class NotificationBudget {
 public:
  using Clock = std::chrono::steady_clock;
  NotificationBudget(std::size_t burst, Clock::duration interval);

  // True when the source may show one now; it is counted.
  bool take(const std::string& source, Clock::time_point now);

 private:
  struct Bucket {
    std::size_t left = 0;
    Clock::time_point counted_from;
  };
  void refill(Bucket& bucket, Clock::time_point now) const;

  std::size_t burst_;
  Clock::duration interval_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace trellis
