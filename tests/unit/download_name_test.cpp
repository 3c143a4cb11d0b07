#include "trellis/download_name.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
struct Folder {
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "melvo-download-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Folder() { fs::remove_all(path); }
  void add(const std::string& name) const { std::ofstream(path / name) << "x"; }
  fs::path path;
};

std::string chosen(const Folder& folder, std::string_view suggested) {
  auto path = trellis::unused_download_path(folder.path, suggested);
  if (!path) return "error: " + path.error().message;
  EXPECT_EQ(path->parent_path(), folder.path);
  return path->filename().string();
}

TEST(DownloadName, SuggestedNamesBecomePlainFileNames) {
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
      {"dir/", "download"},
      {".gizli", ".gizli"},
      {"ses kaydı.ogg", "ses kaydı.ogg"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(trellis::safe_download_name(suggested), expected) << suggested;
}

TEST(DownloadName, AFreeNameIsKeptAndATakenOneGetsTheFirstFreeNumber) {
  Folder folder;
  EXPECT_EQ(chosen(folder, "rapor.pdf"), "rapor.pdf");
  folder.add("rapor.pdf");
  EXPECT_EQ(chosen(folder, "rapor.pdf"), "rapor (1).pdf");
  folder.add("rapor (1).pdf");
  folder.add("rapor (3).pdf");
  EXPECT_EQ(chosen(folder, "rapor.pdf"), "rapor (2).pdf");

  const std::pair<const char*, const char*> taken[] = {
      {"arsiv.tar.gz", "arsiv (1).tar.gz"},
      {"README", "README (1)"},
      {".gizli", ".gizli (1)"},
      {"nokta.", "nokta (1)."},
      {"a.b.c", "a.b (1).c"},
      {".tar.gz", ".tar (1).gz"},
  };
  for (const auto& [name, expected] : taken) {
    folder.add(name);
    EXPECT_EQ(chosen(folder, name), expected) << name;
  }
  // Nothing was created on the way.
  EXPECT_FALSE(fs::exists(folder.path / "rapor (2).pdf"));
}

TEST(DownloadName, FoldersAndDanglingLinksCountAsTaken) {
  Folder folder;
  fs::create_directory(folder.path / "klasor");
  EXPECT_EQ(chosen(folder, "klasor"), "klasor (1)");
  fs::create_symlink(folder.path / "nowhere", folder.path / "bag.txt");
  EXPECT_EQ(chosen(folder, "bag.txt"), "bag (1).txt");
}

}  // namespace
