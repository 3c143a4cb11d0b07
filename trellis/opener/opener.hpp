#pragma once
// The link opener: opens addresses with the system's default handler for
// their scheme. Its plugin puts an Opener into the managed state.
#include <expected>
#include <functional>
#include <string>
#include <utility>

#include "trellis/app/error.hpp"
#include "trellis/app/plugin.hpp"

namespace trellis {

class Opener {
 public:
  using Launcher = std::function<std::expected<void, Error>(const std::string& url)>;

  explicit Opener(Launcher launch) : launch_(std::move(launch)) {}

  // Hands url to the handler the system has for its scheme (for http and
  // https, the default browser).
  std::expected<void, Error> open_url(const std::string& url) const { return launch_(url); }

 private:
  Launcher launch_;
};

// The opener that asks the system.
Opener system_opener();

class OpenerBuilder {
 public:
  // Page-link interception: a script in every page that catches clicks on
  // links meant for a new window and sends them to the opener from inside the
  // page. Off by default; this backend does not offer it, and building the
  // plugin with it on fails at initialisation.
  OpenerBuilder& intercept_page_links(bool on) {
    intercept_page_links_ = on;
    return *this;
  }

  [[nodiscard]] Plugin build() const;

 private:
  bool intercept_page_links_ = false;
};

}  // namespace trellis
