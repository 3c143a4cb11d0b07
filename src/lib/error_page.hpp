#pragma once
// The local page shown when the front end has not loaded in time, served under
// the program's own URI scheme.
#include <string>
#include <string_view>

#include "trellis/app/builder.hpp"
#include "trellis/app/uri_scheme.hpp"

namespace melvo_lib {

// Where this platform serves the path "hata" of the scheme "melvo".
inline constexpr std::string_view error_page_address = "melvo://localhost/hata";

// The page, with its retry button aimed at the front end's address without
// its final "/".
std::string error_page_html(std::string_view front_end_url);

// The response to every request of the scheme.
std::expected<trellis::UriResponse, trellis::Error> error_page_response(std::string_view front_end_url);

void serve_error_page(const trellis::SchemeContext& context, trellis::UriRequest request,
                      trellis::UriResponder responder);

}  // namespace melvo_lib
