#pragma once
// A page's address split into the parts that URL patterns and the local-page
// test compare, in the form a browser's URL parser gives them: lower-case
// scheme and host, no port when it is the scheme's default, "/" for the empty
// path of a web address, dot segments resolved, and every character that an
// address may not hold literally percent-encoded.
#include <optional>
#include <string>
#include <string_view>

namespace trellis {

struct PageAddress {
  std::string protocol;  // without the ":"
  std::string username;
  std::string password;
  std::string hostname;  // an IPv6 address in brackets
  std::string port;      // decimal, empty for none or the scheme's default
  std::string pathname;
  std::string search;  // without the "?"
  std::string hash;    // without the "#"
  friend bool operator==(const PageAddress&, const PageAddress&) = default;
};

// Nothing when the text is not an absolute address this parser can vouch for
// (a host it would have to guess at, such as an internationalised name, is
// refused rather than read loosely).
std::optional<PageAddress> parse_page_address(std::string_view text);

// http, https, ws, wss, ftp and file.
bool is_special_scheme(std::string_view scheme);
// "80" for http, "443" for https and so on; empty for a scheme without one.
std::string_view default_port(std::string_view scheme);

// The parts of an address whose text gets percent-encoded.
enum class AddressPart { userinfo, path, query, fragment };
// Percent-encodes what the given part may not hold literally, the same way
// for an address and for the literal text of a pattern, so the two compare.
std::string encode_address_text(std::string_view text, AddressPart part, bool special_scheme);

}  // namespace trellis
