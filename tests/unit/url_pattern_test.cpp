/*
 * Tests UrlPattern::compile, which yields either a pattern or an error text, and the pattern's
 * matches against addresses. expect_matches compiles one text and checks the result for each
 * address. The cases cover case and percent-encoding, ports and their defaults, path wildcards and
 * completion, query, fragment and userinfo, escaped special characters, and the syntax that
 * compile refuses with an "invalid URL pattern" message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trellis/patterns/url_pattern.hpp"

namespace {

using trellis::UrlPattern;

struct MatchCase {
  std::string url;
  bool matches;
};

// A failed ASSERT returns from this helper only, so a pattern that fails to compile skips its
// cases, and the calling test goes on to its next call.
void expect_matches(const std::string& text, const std::vector<MatchCase>& cases) {
  const auto pattern = UrlPattern::compile(text);
  ASSERT_TRUE(pattern.has_value()) << text << ": " << pattern.error();
  for (const MatchCase& c : cases) {
    EXPECT_EQ(pattern->matches(c.url), c.matches) << "pattern \"" << text << "\", address \"" << c.url << "\"";
  }
}

TEST(UrlPattern, DevelopmentServerPattern) {
  expect_matches("http://127.0.0.1:5173/*", {
                                                {"http://127.0.0.1:5173/", true},
                                                {"http://127.0.0.1:5173", true},
                                                {"http://127.0.0.1:5173/src/main.ts?t=1#x", true},
                                                {"HTTP://127.0.0.1:5173/x", true},
                                                {"http://127.0.0.1:05173/", true},
                                                {"http://u:p@127.0.0.1:5173/", true},
                                                {"http://127.0.0.1:5174/", false},
                                                {"http://127.0.0.1/", false},
                                                {"http://127.0.0.1:80/", false},
                                                {"https://127.0.0.1:5173/", false},
                                                {"ws://127.0.0.1:5173/", false},
                                                {"http://localhost:5173/", false},
                                                {"http://127.0.0.2:5173/", false},
                                                {"http://127.0.0.1.evil:5173/", false},
                                            });
}

TEST(UrlPattern, FrontEndPatternOnTheDefaultPort) {
  // The host compares without regard to case and after percent-decoding, and the explicit port
  // :443 is https's default. A backslash ends the host, as in a browser, while a plain "@" turns
  // what comes before it into userinfo, so evil.example becomes the host. A decoded %2e adds a dot
  // and lengthens the host.
  expect_matches("https://app.melvo.example/*",
                 {
                     {"https://app.melvo.example/", true},
                     {"https://app.melvo.example", true},
                     {"https://app.melvo.example/room/7?join=1#chat", true},
                     {"https://app.melvo.example:443/x", true},
                     {"https://APP.Melvo.Example/x", true},
                     {"https://app.melvo.ex%61mple/", true},
                     {"https://app.melvo.example/a b?q={x}|y#a#b", true},
                     // A browser reads the backslash as the end of the host.
                     {"https://app.melvo.example\\@evil.example/", true},
                     {"https://app.melvo.example:8443/", false},
                     {"https://app.melvo.example:80/", false},
                     {"http://app.melvo.example/", false},
                     {"https://app.melvo.example.evil.example/", false},
                     {"https://app.melvo.example%2eevil.example/", false},
                     {"https://evil.example/app.melvo.example/", false},
                     {"https://app.melvo.example@evil.example/", false},
                     {"https://evil.example\\@app.melvo.example/", false},
                     {"https://sub.app.melvo.example/", false},
                     // Not an address, or one a browser would have to guess at.
                     {"", false},
                     {"app.melvo.example/", false},
                     {"https:app.melvo.example/", false},
                     {"not a url", false},
                 });
}

TEST(UrlPattern, LoopbackFrontEndPattern) {
  // Only the named port matches; neither a neighbouring port nor the default does.
  expect_matches("http://127.0.0.1:47831/*", {
                                                 {"http://127.0.0.1:47831/index.html", true},
                                                 {"http://127.0.0.1:47832/index.html", false},
                                                 {"http://127.0.0.1/index.html", false},
                                             });
}

TEST(UrlPattern, PortRules) {
  // A host without a port: only the scheme's default port.
  expect_matches("https://h/*", {{"https://h/", true}, {"https://h:443/", true}, {"https://h:444/", false}});
  // A pattern with neither a port nor a path still refuses other ports.
  expect_matches("https://h", {{"https://h/x", true}, {"https://h:8443/x", false}});
  // For this scheme, a pattern with no port matches only addresses that give no port, so :9 fails.
  expect_matches("melvo://localhost/*", {{"melvo://localhost/hata", true}, {"melvo://localhost:9/hata", false}});
  // A default port written out is the same as none.
  expect_matches("https://h:443/*", {{"https://h/", true}, {"https://h:443/", true}, {"https://h:8443/", false}});
  // 0080 reads as 80, http's default, so it equals no port at all and does not match 8080.
  expect_matches("http://h:0080/*", {{"http://h/", true}, {"http://h:8080/", false}});
  // A port other than the default must be given; neither no port nor 80 matches.
  expect_matches("http://h:8080/*", {{"http://h:8080/", true}, {"http://h/", false}, {"http://h:80/", false}});
  // ":*" takes any port, the default included.
  expect_matches("https://h:*/*", {{"https://h/", true}, {"https://h:8443/", true}});
  // "84*" is matched against the port's digits: 8443 begins with 84, and 443 does not.
  expect_matches("https://h:84*/*", {{"https://h:8443/", true}, {"https://h:443/", false}});
  // No host named: any host and any port.
  expect_matches("mailto:*", {{"mailto:a@b", true}, {"mailto:", true}, {"tel:1", false}});
}

TEST(UrlPattern, PathCompletionAndWildcards) {
  // A missing, empty or "/" path matches any path.
  for (const std::string text : {"https://h", "https://h/"}) {
    // Both spellings match any path, even a deep one with a query.
    expect_matches(text, {{"https://h/", true}, {"https://h/x/y?z", true}});
  }
  // A path without "*" must equal the address's path after dot segments are resolved, so
  // "/x/../app" matches. Case counts, a trailing slash or extra letters fail, and query and
  // fragment are free when the pattern gives none.
  expect_matches("https://h/app", {
                                      {"https://h/app", true},
                                      {"https://h/app?x=1", true},
                                      {"https://h/app#f", true},
                                      {"https://h/app/", false},
                                      {"https://h/apps", false},
                                      {"https://h/App", false},
                                      {"https://h/x/../app", true},
                                  });
  // The slash is required, so "/app" itself and "/application" both fail.
  expect_matches("https://h/app/*", {
                                        {"https://h/app/", true},
                                        {"https://h/app/x/y", true},
                                        {"https://h/app", false},
                                        {"https://h/application", false},
                                    });
  // "*" may match nothing or cross "/", so "/.js" and "/a/b.js" match, while "a.json" fails
  // because the path must end at ".js".
  expect_matches("https://h/*.js", {{"https://h/a/b.js", true}, {"https://h/.js", true}, {"https://h/a.json", false}});
  // "a*b*a" needs a, b and a in that order with anything between them, and "ab" lacks the final a.
  expect_matches("https://h/a*b*a", {{"https://h/aba", true}, {"https://h/axbya", true}, {"https://h/ab", false}});
  // A space and %20 count as the same character.
  expect_matches("https://h/a b", {{"https://h/a%20b", true}, {"https://h/a b", true}});
  // "*." needs at least one label before example.com, which must also end the host.
  expect_matches("https://*.example.com/*", {
                                                {"https://a.example.com/", true},
                                                {"https://a.b.example.com/", true},
                                                {"https://example.com/", false},
                                                {"https://a.example.com.evil/", false},
                                            });
  // A "*" scheme accepts any scheme, but the host stays fixed.
  expect_matches("*://h/*", {{"http://h/", true}, {"https://h/x", true}, {"https://g/", false}});
}

TEST(UrlPattern, QueryAndFragment) {
  // After "*" a "?" would be a modifier; escaped, it starts the query.
  expect_matches("https://h/*\\?a=1", {
                                        {"https://h/x?a=1", true},
                                        {"https://h/x?a=1#f", true},
                                        {"https://h/x?a=2", false},
                                        {"https://h/x", false},
                                    });
  // An empty query or fragment in the text matches any.
  expect_matches("https://h/x?", {{"https://h/x?q", true}, {"https://h/x", true}});
  // "?#" leaves both the query and the fragment empty, so any of either matches.
  expect_matches("https://h/x?#", {{"https://h/x?q#f", true}});
  // A fragment in the pattern must equal the address's, while the query stays free.
  expect_matches("https://h/*#top", {
                                        {"https://h/x#top", true},
                                        {"https://h/x?q#top", true},
                                        {"https://h/x#other", false},
                                        {"https://h/x", false},
                                    });
  // With no path given, any path matches, but the query must be exactly "q".
  expect_matches("https://h?q", {{"https://h/?q", true}, {"https://h/any/path?q", true}, {"https://h/?r", false}});
  // A username in the pattern must be present in the address and be the same.
  expect_matches("https://u@h/*", {{"https://u@h/", true}, {"https://h/", false}, {"https://v@h/", false}});
}

TEST(UrlPattern, EscapedSpecialCharacters) {
  // A backslash makes the next character literal, so the escaped "*" matches only itself.
  expect_matches("https://h/a\\*b", {{"https://h/a*b", true}, {"https://h/axb", false}});
  // Unescaped, "+" after a literal would be a modifier and is refused, as the last test shows.
  expect_matches("https://h/a\\+b", {{"https://h/a+b", true}, {"https://h/ab", false}});
  expect_matches("https://h/a\\(b\\)", {{"https://h/a(b)", true}});
  expect_matches("https://h/a\\:b", {{"https://h/a:b", true}});
  // Inside the query, an escaped "?" is a literal question mark.
  expect_matches("https://h/?a=\\?", {{"https://h/?a=?", true}, {"https://h/?a=b", false}});
  // Escaped colons let an IPv6 host be written, while an unescaped "[::1]" is refused.
  expect_matches("http://[\\:\\:1]:8080/*", {{"http://[::1]:8080/", true}, {"http://[::2]:8080/", false}});
}

TEST(UrlPattern, KeepsItsText) {
  const auto pattern = UrlPattern::compile("https://app.melvo.example/*");
  ASSERT_TRUE(pattern.has_value());
  // text() gives back the compiled text unchanged.
  EXPECT_EQ(pattern->text(), "https://app.melvo.example/*");
}

// Refused are groups and modifiers ("?", "+", "**"), schemes that are missing or start with a
// digit, a port above 65535 or with letters, a non-ASCII or percent-encoded host, dot segments and
// a trailing lone backslash.
TEST(UrlPattern, RefusesWhatItCannotHonour) {
  for (const std::string text : {
           // Groups, named groups and modifiers.
           "https://h/:id",
           "https://h/(\\d+)",
           "https://h/(.*)",
           "https://h/{a}",
           "https://h/a}",
           "https://h/*?",
           "https://h/*?a=1",
           "https://h/**",
           "https://h/*+",
           "https://h/a+",
           "https://h/*?q=a?",
           "http://:host/*",
           "https://[::1]/*",
           // No scheme, or a malformed one.
           "",
           "/relative/*",
           "app.melvo.example/*",
           "1http://h/*",
           // Components that no address can have.
           "https://h:99999/*",
           "https://h:8a/*",
           "https://ex\xC3\xA4mple.com/*",
           "https://h%41/*",
           "https://h/a/../b",
           "https://h/./b",
           "https://h/a\\",
       }) {
    const auto pattern = UrlPattern::compile(text);
    // The ASSERT inside the loop ends the whole test at the first text that compiles.
    ASSERT_FALSE(pattern.has_value()) << text;
    // The error text contains the refused text in quotes, followed by ": " and a reason.
    EXPECT_NE(pattern.error().find("invalid URL pattern \"" + text + "\": "), std::string::npos) << pattern.error();
  }
}

}  // namespace
