#include "trellis/notifications/notification_text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct Case {
  std::string page;
  std::string summary;
  std::string markup_body;
  std::string plain_body;
};

// The page's text shows as it wrote it: markup is escaped only for a
// service that reads the body as markup, and a NUL never ends the text.
TEST(NotificationText, ThePagesTextShowsAsWritten) {
  const Case cases[] = {
      {"Ayse: merhaba", "Ayse: merhaba", "Ayse: merhaba", "Ayse: merhaba"},
      {"<b>kalin</b>", "<b>kalin</b>", "&lt;b&gt;kalin&lt;/b&gt;", "<b>kalin</b>"},
      {"<a href=\"https://x.example/\">tikla</a>", "<a href=\"https://x.example/\">tikla</a>",
       "&lt;a href=\"https://x.example/\"&gt;tikla&lt;/a&gt;", "<a href=\"https://x.example/\">tikla</a>"},
      {"<img src=\"file:///etc/passwd\"/>", "<img src=\"file:///etc/passwd\"/>",
       "&lt;img src=\"file:///etc/passwd\"/&gt;", "<img src=\"file:///etc/passwd\"/>"},
      {"<span size=\"xx-large\">", "<span size=\"xx-large\">", "&lt;span size=\"xx-large\"&gt;",
       "<span size=\"xx-large\">"},
      // Already escaped text is escaped once more: "&amp;" shows as written.
      {"a &amp; b & c", "a &amp; b & c", "a &amp;amp; b &amp; c", "a &amp; b & c"},
      {"once\0hidden"s, "once\uFFFDhidden", "once\uFFFDhidden", "once\uFFFDhidden"},
      {"\0\0<"s, "\uFFFD\uFFFD<", "\uFFFD\uFFFD&lt;", "\uFFFD\uFFFD<"},
      {"", "", "", ""},
      // Not UTF-8: the bus takes none of it, so each stray byte shows as U+FFFD.
      {"ka\xFFr\xC3", "ka\uFFFDr\uFFFD", "ka\uFFFDr\uFFFD", "ka\uFFFDr\uFFFD"},
      {"\u00C7ok g\u00FCzel \U0001F600", "\u00C7ok g\u00FCzel \U0001F600", "\u00C7ok g\u00FCzel \U0001F600",
       "\u00C7ok g\u00FCzel \U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.page));
    EXPECT_EQ(trellis::notification_summary(c.page), c.summary);
    EXPECT_EQ(trellis::notification_body(c.page, true), c.markup_body);
    EXPECT_EQ(trellis::notification_body(c.page, false), c.plain_body);
  }
}

}  // namespace
