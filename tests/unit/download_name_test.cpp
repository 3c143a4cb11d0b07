/*
 * Checks how suggested download names become file names. safe_download_name keeps only the last
 * path part, split on / or \. It turns control characters into "_", trims spaces and leading dots,
 * and falls back to "download" when nothing is left. It then cuts to a byte limit on a UTF-8
 * boundary, keeping the extension when it fits. numbered_download_name puts " (n)" before the
 * extension, leaving the name unchanged when n is 0.
 */
#include "trellis/page/download_name.hpp"

#include <gtest/gtest.h>

#include "trellis/text/utf8.hpp"

namespace {

TEST(DownloadName, SuggestedNamesBecomePlainVisibleFileNames) {
  // A trailing dot, as in "adi.", is kept, and non-ASCII letters pass through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"rapor.pdf", "rapor.pdf"},
      {"../../etc/passwd", "passwd"},
      {"/tmp/x.txt", "x.txt"},
      {"dir\\win.exe", "win.exe"},
      {"a\nb\tc", "a_b_c"},
      {"  bosluk.txt ", "bosluk.txt"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"...", "download"},
      {"dir/", "download"},
      {".bash_profile", "bash_profile"},
      {".xsessionrc", "xsessionrc"},
      {"..profile", "profile"},
      {" . .bashrc", "bashrc"},
      {"x/.config", "config"},
      {".tar.gz", "tar.gz"},
      {"adi.", "adi."},
      {"ses kaydı.ogg", "ses kaydı.ogg"},
  };
  for (const auto& [suggested, expected] : cases)
    EXPECT_EQ(trellis::safe_download_name(suggested), expected) << suggested;
}

TEST(DownloadName, ALongNameIsCutOnACharacterBoundaryKeepingItsExtension) {
  const std::string a300(300, 'a');
  std::string s300;
  // s300 is 600 bytes long.
  for (int i = 0; i < 300; ++i) s300 += "ş";  // two bytes each
  struct Case {
    std::string suggested;
    std::size_t max;
    std::string expected;
  };
  // Worked limits: 251 a's plus ".pdf" make 255 bytes; 100 minus the 7 bytes of ".tar.gz" leaves
  // 93. For s300, 196 bytes are 98 whole letters plus ".ogg" for 200, and at 201 a 197th byte
  // would split a letter. "ş.abcdef" at 6 keeps ş (2 bytes) plus ".abc". The leading dots are
  // stripped before cutting, leaving 16 a's plus ".txt".
  const Case cases[] = {
      {"kisa.txt", 8, "kisa.txt"},
      {"kisa.txt", 7, "kis.txt"},
      {a300 + ".pdf", 255, std::string(251, 'a') + ".pdf"},
      {a300 + ".tar.gz", 100, std::string(93, 'a') + ".tar.gz"},
      {a300, 200, std::string(200, 'a')},
      // An odd limit would split a two-byte letter: the cut ends before it.
      {s300 + ".ogg", 200, std::string(s300, 0, 196) + ".ogg"},
      {s300 + ".ogg", 201, std::string(s300, 0, 196) + ".ogg"},
      // An extension too long to keep is cut with the rest.
      {"ad." + a300, 50, "ad." + std::string(47, 'a')},
      {"ş.abcdef", 6, "ş.abc"},
      // Not even one letter of the stem fits before the extension.
      {"şş.abc", 5, "şş."},
      {".." + a300 + ".txt", 20, std::string(16, 'a') + ".txt"},
  };
  // Each result must match, fit the limit, and come back unchanged from make_valid_utf8, which
  // shows no character was split.
  for (const auto& c : cases) {
    const std::string name = trellis::safe_download_name(c.suggested, c.max);
    EXPECT_EQ(name, c.expected) << c.suggested << " to " << c.max;
    EXPECT_LE(name.size(), c.max);
    EXPECT_EQ(trellis::make_valid_utf8(name), name) << "a character was split";
  }
}

TEST(DownloadName, NumberedNamesGoBeforeTheExtension) {
  // ".tar.gz" counts as one extension when a stem comes before it; otherwise the number goes
  // before the last dot.
  const std::tuple<const char*, int, const char*> cases[] = {
      {"rapor.pdf", 0, "rapor.pdf"},       {"rapor.pdf", 1, "rapor (1).pdf"},
      {"rapor.pdf", 12, "rapor (12).pdf"}, {"arsiv.tar.gz", 1, "arsiv (1).tar.gz"},
      {"README", 2, "README (2)"},         {"nokta.", 1, "nokta (1)."},
      {"a.b.c", 1, "a.b (1).c"},           {"tar.gz", 1, "tar (1).gz"},
  };
  for (const auto& [name, n, expected] : cases) EXPECT_EQ(trellis::numbered_download_name(name, n), expected) << name;
}

}  // namespace
