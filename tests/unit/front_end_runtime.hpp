#pragma once
// A runtime without a toolkit whose front end is https://melvo.example/ and
// which serves the scheme melvo itself, for the decisions that look at which
// pages are the program's own.
#include <boost/url/url.hpp>

#include <memory>

#include "trellis/app/runtime.hpp"

namespace melvo_test {

inline std::shared_ptr<trellis::detail::Runtime> front_end_runtime() {
  auto runtime = std::make_shared<trellis::detail::Runtime>();
  runtime->context.settings.build.front_end_url = boost::urls::url("https://melvo.example/");
  runtime->hooks.uri_schemes["melvo"] = [](const trellis::SchemeContext&, trellis::UriRequest, trellis::UriResponder) {};
  return runtime;
}

}  // namespace melvo_test
