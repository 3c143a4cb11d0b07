#pragma once
// The calls of each window's page that get no answer because they lack this
// run's key. An engine may answer a call whose reply it is handed back, so
// such calls are held until their page goes away; a page may hold only so
// many, so that it cannot grow the program without end.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace trellis::detail {

class UnansweredCalls {
 public:
  // Lets the engine have the call back.
  using Release = std::function<void()>;
  static constexpr std::size_t per_page = 64;

  UnansweredCalls() = default;
  UnansweredCalls(const UnansweredCalls&) = delete;
  UnansweredCalls& operator=(const UnansweredCalls&) = delete;
  ~UnansweredCalls();

  // Holds the call for the page of window `label`. Past `per_page` calls the
  // call is not held: the caller lets it go at once, and false says so.
  [[nodiscard]] bool hold(const std::string& label, Release release);
  // The window's page went away: every call it held is let go.
  void forget(const std::string& label);
  [[nodiscard]] std::size_t held(const std::string& label) const;

 private:
  std::map<std::string, std::vector<Release>, std::less<>> held_;
};

}  // namespace trellis::detail
