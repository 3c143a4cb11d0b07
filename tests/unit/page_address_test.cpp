/*
 * Tests parse_page_address, which splits an address into protocol, username, password, hostname,
 * port, pathname, search and hash the way a browser reports them. Case, default ports, dot
 * segments and percent-encoding are normalized, and text it cannot read yields no value.
 * encode_address_text is checked too: it applies the same per-part percent-encoding to pattern
 * text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "trellis/patterns/page_address.hpp"

namespace trellis {

// Lets gtest print a PageAddress in failure messages, with the fields in the same order as the
// braces of the expected values.
void PrintTo(const PageAddress& a, std::ostream* out) {
  *out << "{" << a.protocol << " | " << a.username << " | " << a.password << " | " << a.hostname << " | "
       << a.port << " | " << a.pathname << " | " << a.search << " | " << a.hash << "}";
}

}  // namespace trellis

namespace {

using trellis::PageAddress;
using trellis::parse_page_address;

struct AddressCase {
  std::string text;
  PageAddress expected;
};

TEST(PageAddress, ReadsAddressesAsABrowserReportsThem) {
  // Expected fields, in order: protocol, username, password, hostname, port, pathname, search,
  // hash, with no ":" "?" or "#". The default port depends on the scheme: 80 is dropped for http
  // but 443 is kept, and a port with a leading zero such as "05173" is reported as "5173".
  const std::vector<AddressCase> cases = {
      {"https://app.melvo.example/", {"https", "", "", "app.melvo.example", "", "/", "", ""}},
      // Scheme and host lower-cased, the default port dropped, dots resolved.
      {"HTTPS://App.Melvo.Example:443/a/./b/../c?x=1#top",
       {"https", "", "", "app.melvo.example", "", "/a/c", "x=1", "top"}},
      {"http://127.0.0.1:05173", {"http", "", "", "127.0.0.1", "5173", "/", "", ""}},
      {"http://127.0.0.1:80/", {"http", "", "", "127.0.0.1", "", "/", "", ""}},
      {"http://127.0.0.1:443/", {"http", "", "", "127.0.0.1", "443", "/", "", ""}},
      {"https://h:/", {"https", "", "", "h", "", "/", "", ""}},
      {"http://u:p@h/", {"http", "u", "p", "h", "", "/", "", ""}},
      {"http://[0:0::1]:8080/x", {"http", "", "", "[::1]", "8080", "/x", "", ""}},
      {"https://app.melvo.ex%61mple/", {"https", "", "", "app.melvo.example", "", "/", "", ""}},
      {"https://h/a/..", {"https", "", "", "h", "", "/", "", ""}},
      {"https://h/a/%2E%2e/b", {"https", "", "", "h", "", "/b", "", ""}},
      {"https://h/a/.", {"https", "", "", "h", "", "/a/", "", ""}},
      {"https://h/?", {"https", "", "", "h", "", "/", "", ""}},
      // What an address may not hold literally is percent-encoded, the rest kept.
      {"https://h/a b?q={x}|y#a#b", {"https", "", "", "h", "", "/a%20b", "q=%7Bx%7D%7Cy", "a%23b"}},
      {"https://h/%zz%41", {"https", "", "", "h", "", "/%25zz%41", "", ""}},
      {"  https://h/\tx\n  ", {"https", "", "", "h", "", "/x", "", ""}},
      // A backslash of a web address is a slash, before the query.
      {"https://evil.example\\@app.melvo.example/", {"https", "", "", "evil.example", "", "/@app.melvo.example/", "", ""}},
      {"https://h/?a\\b", {"https", "", "", "h", "", "/", "a%5Cb", ""}},
      // Other schemes: no default port and no "/" for an empty path.
      {"melvo://localhost/hata", {"melvo", "", "", "localhost", "", "/hata", "", ""}},
      {"melvo://LocalHost:9/", {"melvo", "", "", "localhost", "9", "/", "", ""}},
      {"foo://h", {"foo", "", "", "h", "", "", "", ""}},
      {"mailto:a@b", {"mailto", "", "", "", "", "a@b", "", ""}},
      {"file:///tmp/x", {"file", "", "", "", "", "/tmp/x", "", ""}},
  };
  for (const AddressCase& c : cases) {
    const std::optional<PageAddress> address = parse_page_address(c.text);
    // ASSERT ends the test at the first unreadable case, before the empty optional would be
    // dereferenced.
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(*address, c.expected) << c.text;
  }
}

TEST(PageAddress, RefusesWhatItCannotReadFaithfully) {
  // Refused are: no scheme; a scheme that starts with a digit or holds a blank; an empty host; a
  // missing "//"; a port over 65535; a non-ASCII host, raw or percent-encoded; an encoded slash or
  // NUL in the host; bad brackets; more than one "@"; and two ports.
  for (const std::string text : {
           "",
           "app.melvo.example/",
           "/relative",
           "1http://h/",
           "ht tp://h/",
           "https://",
           "https:h/",
           "https:/h/",
           "https:///h/",
           "http://h:65536/",
           "http://h:99999999999999999999/",
           "http://ex%C3%A4mple.com/",
           "http://ex\xC3\xA4mple.com/",
           "https://h%2fevil/",
           "https://h%00/",
           "http://[v1.x]/",
           "http://[::1/",
           "http://a@b@c/",
           "https://evil@app.melvo.example@evil.example/",
           "http://h:80:90/",
       }) {
    EXPECT_FALSE(parse_page_address(text).has_value()) << text;
  }
}

TEST(PageAddress, EncodesPatternTextTheWayItEncodesAddresses) {
  using trellis::AddressPart;
  using trellis::encode_address_text;
  // Path text encodes blanks and "|", as the parser does for addresses.
  EXPECT_EQ(encode_address_text("a b|c", AddressPart::path, true), "a%20b%7Cc");
  // "?" and "#" would start a query or fragment, so in path text they are encoded.
  EXPECT_EQ(encode_address_text("?#", AddressPart::path, true), "%3F%23");
  EXPECT_EQ(encode_address_text("it's", AddressPart::query, true), "it%27s");
  // The third argument decides the apostrophe: with true it is encoded in query text, with false
  // it is kept.
  EXPECT_EQ(encode_address_text("it's", AddressPart::query, false), "it's");
  EXPECT_EQ(encode_address_text("a:b@c", AddressPart::userinfo, true), "a%3Ab%40c");
  // A complete escape is kept, while the "%" of an incomplete one becomes "%25".
  EXPECT_EQ(encode_address_text("%41%4", AddressPart::fragment, true), "%41%254");
}

}  // namespace
