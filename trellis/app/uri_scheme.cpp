/*
 * Checks each part of a response as it is given and keeps only the first refusal. Once error_ is
 * set, later headers are skipped, and body() returns that error instead of the response. A status
 * is stored even when it is refused, but the response is never handed out.
 */
#include "trellis/app/uri_scheme.hpp"

#include <algorithm>

namespace trellis {

namespace {

// RFC 9110 token characters.
bool is_token(std::string_view text) {
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  // An empty name fails. A byte of 0x80 or above is in none of the ranges and not in extra, so any
  // non-ASCII name is refused.
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           extra.find(c) != std::string_view::npos;
  });
}

bool is_field_value(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Tab is the only control character a value may hold. Bytes of 0x80 and above pass, so UTF-8
    // text is accepted.
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

}  // namespace

ResponseBuilder& ResponseBuilder::status(int code) {
  if (error_.empty() && (code < 100 || code > 999)) error_ = "invalid status code";
  response_.status = code;
  return *this;
}

ResponseBuilder& ResponseBuilder::header(std::string_view name, std::string_view value) {
  if (!error_.empty()) return *this;
  if (!is_token(name)) {
    error_ = "invalid HTTP header name";
  } else if (!is_field_value(value)) {
    error_ = "failed to parse header value";
  } else if (response_.headers.size() >= max_headers) {
    error_ = "header list is full";
  } else {
    response_.headers.emplace_back(name, value);
  }
  return *this;
}

std::expected<UriResponse, Error> ResponseBuilder::body(std::vector<std::uint8_t> bytes) && {
  if (!error_.empty()) return std::unexpected(Error{error_});
  response_.body = std::move(bytes);
  return std::move(response_);
}

}  // namespace trellis
