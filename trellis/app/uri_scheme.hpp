#pragma once
// Requests to a URI scheme of the program's, answered asynchronously through
// a responder.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trellis/app/error.hpp"

namespace trellis {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct UriRequest {
  std::string method;
  std::string url;
  Headers headers;
  std::vector<std::uint8_t> body;
};

struct UriResponse {
  int status = 200;
  Headers headers;
  std::vector<std::uint8_t> body;
};

// Builds a response: status 200 and no header to start with. A refused header
// is recorded and reported when the response is finished.
class ResponseBuilder {
 public:
  static constexpr std::size_t max_headers = 64;

  ResponseBuilder& status(int code);
  ResponseBuilder& header(std::string_view name, std::string_view value);
  std::expected<UriResponse, Error> body(std::vector<std::uint8_t> bytes) &&;

 private:
  UriResponse response_;
  std::string error_;
};

// Takes the one answer to a request. Dropped without an answer, the request
// fails.
class UriResponder {
 public:
  explicit UriResponder(std::function<void(UriResponse)> deliver) : deliver_(std::move(deliver)) {}
  void respond(UriResponse response) {
    if (auto deliver = std::exchange(deliver_, nullptr)) deliver(std::move(response));
  }

 private:
  std::function<void(UriResponse)> deliver_;
};

}  // namespace trellis
