/*
 * Parses a browser-style address into a PageAddress in the form a browser reports it. prepare
 * first trims the text, drops tabs and line breaks, turns backslashes of special schemes into
 * slashes and percent-encodes each part, so that the Boost.URL RFC 3986 parser accepts it.
 * parse_page_address then reads the parts from that parser: it lower-cases scheme and host, drops
 * a default port, gives the empty path of a special address "/", and resolves dot segments. Text
 * that cannot be read the way a browser would read it yields nothing rather than a guess.
 * encode_address_text exposes the same encoding, so pattern text and parsed addresses compare byte
 * for byte.
 */
#include "trellis/patterns/page_address.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace trellis {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower_ascii(c);
  return out;
}

// Characters that no part of an address holds literally.
bool never_literal(char c) {
  // Control bytes, space, DEL and every non-ASCII byte count as never literal, so UTF-8 text is
  // percent-encoded byte by byte.
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte <= 0x20 || byte >= 0x7F) return true;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return true;
    default:
      return false;
  }
}

enum class Part { authority, userinfo, path, query, fragment };

// Lists what each part must encode on top of never_literal. The authority adds nothing, because
// the parser still has to see its @, : and brackets; a special scheme's query also encodes the
// apostrophe.
bool needs_encoding(char c, Part part, bool special) {
  if (never_literal(c)) return true;
  switch (part) {
    case Part::authority:
      return false;
    case Part::userinfo:
      return c == '@' || c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' ||
             c == ';' || c == '=';
    case Part::path:
      return c == '?' || c == '#' || c == '[' || c == ']';
    case Part::query:
      return c == '#' || c == '[' || c == ']' || (special && c == '\'');
    case Part::fragment:
      return c == '#' || c == '[' || c == ']';
  }
  return false;
}

void append_encoded(std::string& out, std::string_view text, Part part, bool special) {
  static constexpr std::array<char, 16> hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A % stays literal only when two hex digits follow it, so an existing %2F is kept while a
    // stray % becomes %25.
    const bool lone_percent =
        c == '%' && !(i + 2 < text.size() && is_hex_digit(text[i + 1]) && is_hex_digit(text[i + 2]));
    if (lone_percent || needs_encoding(c, part, special)) {
      // Each byte is written as % and two upper-case hex digits: a space, 0x20, becomes %20.
      const auto byte = static_cast<std::uint8_t>(c);
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0Fu];
    } else {
      out += c;
    }
  }
}

// The first character must be a letter and every character a letter, digit, +, - or ., all
// compared after lower-casing.
bool is_scheme_text(std::string_view scheme) {
  if (scheme.empty()) return false;
  const char first = lower_ascii(scheme[0]);
  if (first < 'a' || first > 'z') return false;
  for (char c : scheme) {
    const char l = lower_ascii(c);
    if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '+' || l == '-' || l == '.')) {
      return false;
    }
  }
  return true;
}

// Host names that a web address may carry after percent-decoding.
bool is_plain_domain(std::string_view host) {
  for (char c : host) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
    switch (c) {
      case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@': case '[':
      case '\\': case ']': case '^': case '|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// %2e in either case counts as a dot, as a browser reads it.
bool is_dot(std::string_view segment) { return segment == "." || lower_ascii(segment) == "%2e"; }

bool is_dot_dot(std::string_view segment) {
  // Only the lengths 2 to 6 can spell .., .%2e, %2e. or %2e%2e, so any other length is rejected
  // before lower-casing.
  if (segment.size() < 2 || segment.size() > 6) return false;
  const std::string l = lower_ascii(segment);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Resolves "." and ".." segments of a path that starts with "/".
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  // Drops the leading slash. Each pass then takes one segment, up to the next slash or to the end.
  std::string_view rest = path.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    // A .. removes the last kept segment. As the final segment it also keeps an empty one, so the
    // path ends in a slash: /a/b/.. gives /a/, and /.. gives /.
    if (is_dot_dot(segment)) {
      if (!kept.empty()) kept.pop_back();
      if (last) kept.emplace_back();
    } else if (is_dot(segment)) {
      // A final . likewise leaves a trailing slash: /a/. gives /a/.
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (const std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  return out.empty() ? std::string("/") : out;
}

// The decimal port without leading zeros, or nothing above 65535.
std::optional<std::string> canonical_port(std::string_view digits) {
  // Checking after every digit stops a long digit run at the first value above 65535, before it
  // can overflow. Leading zeros fall away, so 08080 gives 8080.
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return std::to_string(value);
}

// Brings a browser-style address text into a form that an RFC 3986 parser
// accepts without changing what it names: white space trimmed and tabs and
// line breaks dropped as a browser does, backslashes of a web address read
// as slashes, and everything else that may not stand literally encoded.
std::optional<std::string> prepare(std::string_view raw) {
  while (!raw.empty() && static_cast<std::uint8_t>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<std::uint8_t>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string text;
  text.reserve(raw.size());
  for (char c : raw) {
    // Tabs and line breaks are removed anywhere in the text, after the outer white space and
    // control bytes have been trimmed.
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }

  // The text before the first colon must be a valid scheme, so an address without a scheme, or a
  // relative one, is refused.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || !is_scheme_text(std::string_view(text).substr(0, colon))) {
    return std::nullopt;
  }
  const bool special = is_special_scheme(lower_ascii(std::string_view(text).substr(0, colon)));
  std::string rest = text.substr(colon + 1);
  if (special) {
    const std::size_t end = rest.find_first_of("?#");
    for (std::size_t i = 0; i < rest.size() && i < end; ++i) {
      if (rest[i] == '\\') rest[i] = '/';
    }
  }

  std::string out = text.substr(0, colon + 1);
  std::string_view remaining = rest;
  if (remaining.starts_with("//")) {
    // The authority runs from the // to the first /, ? or #, or to the end of the text.
    const std::size_t end = remaining.find_first_of("/?#", 2);
    const std::string_view authority = remaining.substr(0, end);
    // A browser takes the last "@" as the end of the user part; such an
    // address is refused rather than read another way.
    if (authority.find('@') != authority.rfind('@')) return std::nullopt;
    // The authority encodes only never_literal characters, which leaves @, : and brackets for the
    // parser to split into user, host and port.
    append_encoded(out, authority, Part::authority, special);
    remaining = end == std::string_view::npos ? std::string_view() : remaining.substr(end);
  }
  // The fragment is split off first and the query is cut at the first ? before it, so a ? inside
  // the fragment stays in the fragment.
  const std::size_t hash = remaining.find('#');
  const std::string_view before_hash = remaining.substr(0, hash);
  const std::size_t question = before_hash.find('?');
  append_encoded(out, before_hash.substr(0, question), Part::path, special);
  if (question != std::string_view::npos) {
    out += '?';
    append_encoded(out, before_hash.substr(question + 1), Part::query, special);
  }
  if (hash != std::string_view::npos) {
    out += '#';
    append_encoded(out, remaining.substr(hash + 1), Part::fragment, special);
  }
  return out;
}

}  // namespace

// Expects an already lower-cased scheme, because the comparisons are case-sensitive.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::string_view default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  // Any other scheme, file included, gets an empty view, so no port is ever dropped as its
  // default.
  return {};
}

std::string encode_address_text(std::string_view text, AddressPart part, bool special_scheme) {
  Part inner = Part::path;
  switch (part) {
    case AddressPart::userinfo: inner = Part::userinfo; break;
    case AddressPart::path: inner = Part::path; break;
    case AddressPart::query: inner = Part::query; break;
    case AddressPart::fragment: inner = Part::fragment; break;
  }
  std::string out;
  out.reserve(text.size());
  append_encoded(out, text, inner, special_scheme);
  return out;
}

std::optional<PageAddress> parse_page_address(std::string_view text) {
  // Both a refusal by prepare and a refusal by the RFC 3986 parser give nothing.
  const std::optional<std::string> prepared = prepare(text);
  if (!prepared) return std::nullopt;
  const auto parsed = boost::urls::parse_uri(*prepared);
  if (!parsed) return std::nullopt;
  const boost::urls::url_view& url = *parsed;

  PageAddress address;
  address.protocol = lower_ascii(url.scheme());
  const bool special = is_special_scheme(address.protocol);
  const bool is_file = address.protocol == "file";

  if (url.has_authority()) {
    // An IPv4 host keeps the parser's address text, an IPv6 host is rebuilt in brackets from the
    // parsed address, and an IPvFuture literal is refused.
    switch (url.host_type()) {
      case boost::urls::host_type::ipv4:
        address.hostname = url.host_address();
        break;
      case boost::urls::host_type::ipv6:
        address.hostname = "[" + url.host_ipv6_address().to_string() + "]";
        break;
      case boost::urls::host_type::ipvfuture:
        return std::nullopt;
      case boost::urls::host_type::name:
      case boost::urls::host_type::none:
        // A special address's host is percent-decoded and lower-cased, then refused if it now
        // holds a character a domain may not, such as / from %2F. The host of any other scheme
        // keeps its encoded form, lower-cased.
        if (special) {
          address.hostname = lower_ascii(url.host());
          if (!is_plain_domain(address.hostname)) return std::nullopt;
        } else {
          address.hostname = lower_ascii(url.encoded_host());
        }
        break;
    }
    if (special && !is_file && address.hostname.empty()) return std::nullopt;
    // User and password stay in the encoded form that prepare gave them.
    address.username = url.encoded_user();
    address.password = url.encoded_password();
    if (url.has_port() && !url.port().empty()) {
      std::optional<std::string> port = canonical_port(url.port());
      if (!port) return std::nullopt;
      if (*port != default_port(address.protocol)) address.port = std::move(*port);
    }
  } else if (special && !is_file) {
    // A browser would take the first path segment for the host here; such a
    // text is never what a page reports, so it is refused instead of guessed.
    return std::nullopt;
  }

  address.pathname = url.encoded_path();
  // After an authority the path is empty or starts with "/"; anything else
  // means the parser read the authority differently than a browser would.
  if (url.has_authority() && !address.pathname.empty() && !address.pathname.starts_with('/')) {
    return std::nullopt;
  }
  if (special && address.pathname.empty()) address.pathname = "/";
  // Dot segments are resolved only in paths that start with /, so an opaque path such as the one
  // in mailto:x is left as it is.
  if (address.pathname.starts_with('/')) address.pathname = remove_dot_segments(address.pathname);
  // Query and fragment keep their encoded text, without the ? and the #.
  address.search = url.encoded_query();
  address.hash = url.encoded_fragment();
  return address;
}

}  // namespace trellis
