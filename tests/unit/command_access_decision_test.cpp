/*
 * Checks how page commands are admitted. A command access table is built from the permission
 * catalogs, a development server address and a front-end address. Each page address is first
 * sorted into local or remote by is_local_page. decide_command_access then chooses the grants that
 * match the key, the window label, the web-view label and the origin. origins_of reduces the
 * chosen grants to "local" or their pattern text, so that each expectation reads as a short list.
 * The parameterised suite runs every case against two front ends, and separate tests cover origin
 * comparison, scheme pages, denied keys, own commands and the refusal text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "context/command_access_decision.hpp"
#include "context/command_access_table.hpp"
#include "context/permission_catalog.hpp"

namespace {

using melvo_context::build_command_access_table;
using melvo_context::build_permission_catalogs;
using melvo_context::command_not_allowed_text;
using melvo_context::CommandAccessTable;
using melvo_context::CommandGrant;
using melvo_context::decide_command_access;
using melvo_context::is_local_page;
using melvo_context::LocalOrigin;
using melvo_context::own_command_allowed;
using melvo_context::RemoteOrigin;

constexpr const char* dev_server_url = "http://127.0.0.1:5173/";
// Only "melvo" is registered, and the OnlyRegisteredSchemesUnderLocalhost test shows the scheme
// compares without regard to letter case.
const std::vector<std::string> registered_schemes = {"melvo"};

// A refusal (nullopt) becomes an empty vector, so an empty expected list means the call is
// refused. Each selected grant becomes "local" or its remote pattern text, kept in the order the
// decision returned them.
std::vector<std::string> origins_of(const std::optional<std::vector<CommandGrant>>& grants) {
  std::vector<std::string> out;
  if (!grants) return out;
  for (const CommandGrant& grant : *grants) {
    // A grant's page_origin is either LocalOrigin or RemoteOrigin, so anything that is not local
    // is read as remote.
    out.push_back(std::holds_alternative<LocalOrigin>(grant.page_origin)
                      ? "local"
                      : std::get<RemoteOrigin>(grant.page_origin).pattern.text());
  }
  return out;
}

struct FrontEnd {
  std::string url;             // a site root ending in "/"
  std::string other_port_url;  // the same host on another port
};

struct CallCase {
  std::string page;
  std::string window;
  std::string key;
  std::vector<std::string> selected;  // the origins of the selected grants; empty: refused
};

// Parameterised by FrontEnd, so each TEST_P below runs once for every front end given to
// INSTANTIATE_TEST_SUITE_P.
class CommandAccessDecisionTest : public testing::TestWithParam<FrontEnd> {
 protected:
  void SetUp() override {
    // Building can fail with an error text. ASSERT_TRUE then ends SetUp with that text, and the
    // test does not go on with an empty table.
    auto built = build_command_access_table(build_permission_catalogs(), dev_server_url, GetParam().url);
    ASSERT_TRUE(built.has_value()) << built.error();
    table = std::move(*built);
    // The front-end address is parsed once here, because is_local_page compares pages against a
    // parsed URL, not a string.
    front_end = boost::urls::parse_uri(GetParam().url).value();
  }

  std::optional<std::vector<CommandGrant>> call(const std::string& page, const std::string& window,
                                                const std::string& key) const {
    // Whether the page is local depends only on its address, the front end and the registered
    // schemes.
    const bool local = is_local_page(page, front_end, registered_schemes);
    // The same label is passed as both the window label and the web-view label, so either kind of
    // pattern can admit it.
    return decide_command_access(table, key, window, window, local, page);
  }

  CommandAccessTable table;
  boost::urls::url front_end;
};

TEST_P(CommandAccessDecisionTest, DecidesByOriginWindowAndKey) {
  const std::string f = GetParam().url;
  const std::string dev = "http://127.0.0.1:5173/*";
  // Event listen and unlisten select two grants each, so they yield two entries. The development
  // server pattern admits any path or query under its root, but not another port, scheme or host
  // name. The key built with length 20 keeps a trailing NUL byte, which makes it differ from the
  // real key.
  const std::vector<CallCase> cases = {
      // Pages of the front end's origin are local: the first grant admits them.
      {f + "index.html", "main", "plugin:window|title", {"local"}},
      {f + "room/7?join=1#chat", "main", "plugin:app|trellis_version", {"local"}},
      {f, "main", "plugin:event|listen", {"local", "local"}},
      {f, "main", "plugin:event|unlisten", {"local", "local"}},
      // The local error page under the program's own scheme.
      {"melvo://localhost/hata", "main", "plugin:window|title", {"local"}},
      {"melvo://localhost/hata", "main", "plugin:event|emit", {"local"}},
      // Commands outside the grant.
      {f, "main", "plugin:window|set_title", {}},
      {f, "main", "plugin:window|close", {}},
      {f, "main", "plugin:webview|create_webview_window", {}},
      {f, "main", "plugin:opener|open_url", {}},
      {f, "main", "plugin:global-shortcut|register", {}},
      {f, "main", "plugin:global-shortcut|unregister_all", {}},
      {f, "main", "kisayollari_ayarla", {}},
      // Keys compare byte for byte.
      {f, "main", "plugin:window|Title", {}},
      {f, "main", "PLUGIN:window|title", {}},
      {f, "main", "plugin:window|title ", {}},
      {f, "main", " plugin:window|title", {}},
      {f, "main", "plugin:window|title2", {}},
      {f, "main", "window|title", {}},
      {f, "main", "plugin:window|", {}},
      {f, "main", "", {}},
      {f, "main", std::string("plugin:window|title\0", 20), {}},
      // Only the window labelled exactly "main".
      {f, "Main", "plugin:window|title", {}},
      {f, "MAIN", "plugin:window|title", {}},
      {f, "main2", "plugin:window|title", {}},
      {f, "main ", "plugin:window|title", {}},
      {f, "", "plugin:window|title", {}},
      {f, "settings", "plugin:window|title", {}},
      // The development server is remote; its own grant admits it.
      {"http://127.0.0.1:5173/", "main", "plugin:window|title", {dev}},
      {"http://127.0.0.1:5173/src/main.ts?t=1#x", "main", "plugin:path|join", {dev}},
      {"http://127.0.0.1:5173/", "main", "plugin:event|listen", {dev, dev}},
      {"http://127.0.0.1:5173/", "other", "plugin:window|title", {}},
      {"http://127.0.0.1:5174/", "main", "plugin:window|title", {}},
      {"https://127.0.0.1:5173/", "main", "plugin:window|title", {}},
      {"http://localhost:5173/", "main", "plugin:window|title", {}},
      // The front end's host on another port is another origin.
      {GetParam().other_port_url, "main", "plugin:window|title", {}},
      // The Windows form of the program's scheme is not a local page here.
      {"http://melvo.localhost/hata", "main", "plugin:window|title", {}},
      {"https://melvo.localhost/hata", "main", "plugin:window|title", {}},
      {"https://evil.example/", "main", "plugin:window|title", {}},
      {"", "main", "plugin:window|title", {}},
      {"::::", "main", "plugin:window|title", {}},
      {"\xFF\xFE", "main", "plugin:window|title", {}},
  };
  // Every case is checked even after a failure, and the message names the page, window and key
  // that failed.
  for (const CallCase& c : cases) {
    EXPECT_EQ(origins_of(call(c.page, c.window, c.key)), c.selected)
        << "page \"" << c.page << "\", window \"" << c.window << "\", key \"" << c.key << "\"";
  }
}

TEST_P(CommandAccessDecisionTest, PagesOfTheFrontEndsOriginAreLocal) {
  const std::string f = GetParam().url;
  EXPECT_TRUE(is_local_page(f, front_end, registered_schemes));
  EXPECT_TRUE(is_local_page(f + "a/b?c#d", front_end, registered_schemes));
  EXPECT_FALSE(is_local_page(GetParam().other_port_url, front_end, registered_schemes));
  // The development server has its own grant but is still not a local page.
  EXPECT_FALSE(is_local_page("http://127.0.0.1:5173/", front_end, registered_schemes));
}

// Two front ends: a named host over https, whose other port is 8443, and a loopback address whose
// other port is the next number.
INSTANTIATE_TEST_SUITE_P(FrontEnds, CommandAccessDecisionTest,
                         testing::Values(FrontEnd{"https://app.melvo.example/", "https://app.melvo.example:8443/"},
                                         FrontEnd{"http://127.0.0.1:47831/", "http://127.0.0.1:47832/"}));

TEST(LocalPage, DefaultPortsAndLetterCaseDoNotMakeAnotherOrigin) {
  const boost::urls::url front_end = boost::urls::parse_uri("https://app.melvo.example/").value();
  // An explicit default port 443, upper-case scheme and host, and a user part in the authority all
  // leave the origin unchanged.
  for (const std::string page : {"https://app.melvo.example:443/x", "HTTPS://APP.Melvo.example/", "https://u@app.melvo.example/"}) {
    EXPECT_TRUE(is_local_page(page, front_end, registered_schemes)) << page;
  }
  const boost::urls::url with_port = boost::urls::parse_uri("https://app.melvo.example:443/").value();
  // The default port is also ignored when it is written in the front-end address itself.
  EXPECT_TRUE(is_local_page("https://app.melvo.example/", with_port, registered_schemes));
  // These fail on scheme, port, host suffix, and a front-end address that appears only inside the
  // query.
  for (const std::string page : {"http://app.melvo.example/", "https://app.melvo.example:80/",
                                 "https://app.melvo.example.evil/", "https://evil.example/?https://app.melvo.example/"}) {
    EXPECT_FALSE(is_local_page(page, front_end, registered_schemes)) << page;
  }
}

// A page under a registered scheme is local only when its host is exactly localhost, and an empty
// scheme list makes no such page local.
TEST(LocalPage, OnlyRegisteredSchemesUnderLocalhost) {
  const boost::urls::url front_end = boost::urls::parse_uri("https://app.melvo.example/").value();
  EXPECT_TRUE(is_local_page("melvo://localhost/hata", front_end, registered_schemes));
  EXPECT_TRUE(is_local_page("MELVO://LOCALHOST/", front_end, registered_schemes));
  // The registered list itself may use other letter case, here "Melvo".
  EXPECT_TRUE(is_local_page("melvo://localhost", front_end, {"Melvo"}));
  for (const std::string page : {"melvo://other/hata", "melvo://localhost.evil/", "melvo:hata", "melvo:///hata",
                                 "other://localhost/", "http://localhost/", "https://localhost/"}) {
    EXPECT_FALSE(is_local_page(page, front_end, registered_schemes)) << page;
  }
  EXPECT_FALSE(is_local_page("melvo://localhost/hata", front_end, {}));
}

class DecisionRulesTest : public testing::Test {
 protected:
  void SetUp() override {
    auto built = build_command_access_table(build_permission_catalogs(), dev_server_url, "https://app.melvo.example/");
    ASSERT_TRUE(built.has_value()) << built.error();
    table = std::move(*built);
  }
  CommandAccessTable table;
};

// The table also holds a remote grant for the front-end origin, so a non-local caller at that
// address is admitted through that grant.
TEST_F(DecisionRulesTest, LocalAndRemoteGrantsNeverAdmitTheOtherKind) {
  // A remote caller at a front-end address gets the front-end grant only.
  EXPECT_EQ(origins_of(decide_command_access(table, "plugin:window|title", "main", "main", false,
                                             "https://app.melvo.example/x")),
            std::vector<std::string>{"https://app.melvo.example/*"});
  // A local caller is never matched against the remote grants' patterns.
  EXPECT_EQ(origins_of(decide_command_access(table, "plugin:window|title", "main", "main", true,
                                             "http://127.0.0.1:5173/")),
            std::vector<std::string>{"local"});
  // A remote page that matches no pattern gets nullopt, which EXPECT_FALSE reads as false.
  EXPECT_FALSE(decide_command_access(table, "plugin:window|title", "main", "main", false, "https://evil.example/"));
}

// A hand-made local grant is put into table.allowed; a window label matching "main" or a web-view
// label matching "side*" is enough to admit it.
TEST_F(DecisionRulesTest, WebViewPatternsAdmitBesideWindowPatterns) {
  CommandGrant grant;
  grant.page_origin = LocalOrigin{};
  grant.window_patterns = {trellis::GlobPattern::compile("main").value()};
  grant.webview_patterns = {trellis::GlobPattern::compile("side*").value()};
  table.allowed["plugin:test|both"] = {grant};

  EXPECT_TRUE(decide_command_access(table, "plugin:test|both", "other", "sidebar", true, ""));
  EXPECT_TRUE(decide_command_access(table, "plugin:test|both", "main", "other", true, ""));
  EXPECT_FALSE(decide_command_access(table, "plugin:test|both", "other", "other", true, ""));
  // The web-view label is matched against web-view patterns only.
  EXPECT_FALSE(decide_command_access(table, "plugin:test|both", "other", "main", true, ""));
}

TEST_F(DecisionRulesTest, ADeniedKeyIsRefusedWhateverItsGrants) {
  // The denied entry is copied from the allowed one, and the next line shows that only that one
  // key is refused.
  table.denied["plugin:window|title"] = table.allowed.at("plugin:window|title");
  EXPECT_FALSE(decide_command_access(table, "plugin:window|title", "main", "main", true, ""));
  EXPECT_TRUE(decide_command_access(table, "plugin:window|theme", "main", "main", true, ""));
}

// Own commands pass only for local pages while checks_own_commands is false; setting it to true
// refuses even local pages.
TEST_F(DecisionRulesTest, OwnCommandsOnlyFromLocalPagesWhileUnchecked) {
  EXPECT_TRUE(own_command_allowed(table, true));
  EXPECT_FALSE(own_command_allowed(table, false));
  table.checks_own_commands = true;
  EXPECT_FALSE(own_command_allowed(table, true));
}

TEST(CommandRefusal, NamesTheCommandAsSent) {
  // The refusal text is "Command <key> not allowed by ACL", with the key kept exactly as sent,
  // letter case included.
  EXPECT_EQ(command_not_allowed_text("plugin:window|set_title"),
            "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(command_not_allowed_text("Mikrofon_etiketi"), "Command Mikrofon_etiketi not allowed by ACL");
}

}  // namespace
