/*
 * Tests web_permission_granted and own_page_origins. A page gets a permission only when the kind
 * is one of granted_kinds and the page's origin is one of the program's own. The program's own
 * origins are the configured front-end URL's scheme, host and port, or a registered custom scheme
 * at host localhost. The fixture sets a front-end URL and registers a scheme, and some tests
 * replace the URL to show that ownership follows it.
 */
#include "trellis/page/web_permission.hpp"

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>

#include "trellis/app/runtime.hpp"

namespace {

using trellis::WebPermission;

// Kinds an own page receives; every kind in refused_kinds, Other included, is refused to every
// page.
constexpr WebPermission granted_kinds[] = {WebPermission::Microphone, WebPermission::Camera,
                                           WebPermission::MediaDeviceNames, WebPermission::Notifications};
constexpr WebPermission refused_kinds[] = {WebPermission::Geolocation, WebPermission::ScreenCapture,
                                           WebPermission::PointerLock, WebPermission::ClipboardRead,
                                           WebPermission::Other};

struct PageCase {
  const char* page;
  bool own;  // one of the program's own pages
};

class WebPermissionTest : public testing::Test {
 protected:
  WebPermissionTest() {
    // No port is given, so the default 443 must still match a page that names it.
    runtime.context.settings.build.front_end_url = boost::urls::parse_uri("https://app.melvo.example/").value();
    // An empty hook entry is enough to make the scheme one of the program's.
    runtime.hooks.uri_schemes["melvo"] = {};
  }
  trellis::detail::Runtime runtime;
};

TEST_F(WebPermissionTest, OwnPagesGetTheMicrophoneCameraAndNotificationsAndNoPageGetsMore) {
  const PageCase pages[] = {
      {"https://app.melvo.example/", true},
      {"https://app.melvo.example", true},  // an origin as engines give it
      {"https://app.melvo.example:443/oda/1?x#y", true},
      {"HTTPS://APP.MELVO.EXAMPLE/", true},
      {"melvo://localhost/hata", true},
      {"melvo://localhost", true},
      {"http://app.melvo.example/", false},
      {"https://app.melvo.example:8443/", false},
      {"https://evil.example/", false},
      {"https://app.melvo.example.evil.example/", false},
      {"http://127.0.0.1:5173/", false},  // the development server is not one of them
      {"melvo://elsewhere/", false},
      {"other://localhost/", false},
      {"about:blank", false},
      {"data:text/html,x", false},
      {"null", false},
      {"", false},
      {"not an address", false},
  };
  for (const auto& [page, own] : pages) {
    for (WebPermission kind : granted_kinds) {
      // For granted kinds the answer equals ownership exactly, so a foreign page, the development
      // server or a look-alike host never gets them.
      EXPECT_EQ(trellis::web_permission_granted(runtime, page, kind), own)
          << page << " kind " << static_cast<int>(kind);
    }
    for (WebPermission kind : refused_kinds) {
      EXPECT_FALSE(trellis::web_permission_granted(runtime, page, kind)) << page << " kind " << static_cast<int>(kind);
    }
  }
}

// On loopback the port is part of the origin; a neighbouring port, or the name localhost on the
// same port, counts as another origin.
TEST_F(WebPermissionTest, AFrontEndOnLoopbackIsOwnOnlyOnItsPort) {
  runtime.context.settings.build.front_end_url = boost::urls::parse_uri("http://127.0.0.1:47000/").value();
  EXPECT_TRUE(trellis::web_permission_granted(runtime, "http://127.0.0.1:47000", WebPermission::Microphone));
  EXPECT_FALSE(trellis::web_permission_granted(runtime, "http://127.0.0.1:47001/", WebPermission::Microphone));
  EXPECT_FALSE(trellis::web_permission_granted(runtime, "http://localhost:47000/", WebPermission::Notifications));
}

TEST_F(WebPermissionTest, TheOwnOriginsAreTheFrontEndsAndThoseOfTheProgramsSchemes) {
  EXPECT_EQ(trellis::own_page_origins(runtime),
            (std::vector<std::string>{"https://app.melvo.example", "melvo://localhost"}));
  runtime.context.settings.build.front_end_url = boost::urls::parse_uri("http://127.0.0.1:47000/").value();
  const auto origins = trellis::own_page_origins(runtime);
  EXPECT_EQ(origins, (std::vector<std::string>{"http://127.0.0.1:47000", "melvo://localhost"}));
  // Each reported origin must pass the grant check itself, so the two functions agree.
  for (const auto& origin : origins) {
    EXPECT_TRUE(trellis::web_permission_granted(runtime, origin, WebPermission::Notifications)) << origin;
  }
}

}  // namespace
