#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "trellis/user_runtime_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct UserRuntimeDir : ::testing::Test {
  UserRuntimeDir() {
    std::string pattern = (fs::temp_directory_path() / "runtime-dir-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  ~UserRuntimeDir() override { fs::remove_all(root); }
  std::string private_folder() const { return root + "/trellis-runtime-" + std::to_string(getuid()); }
  std::string root;
};

TEST_F(UserRuntimeDir, AnAbsoluteXdgRuntimeDirIsTakenAsItIs) {
  EXPECT_EQ(trellis::user_runtime_dir("/run/user/1000", root, getuid()), "/run/user/1000");
  EXPECT_FALSE(fs::exists(private_folder()));
}

TEST_F(UserRuntimeDir, WithoutOneAPrivateFolderIsMadeAndUsedAgain) {
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    auto folder = trellis::user_runtime_dir(unusable, root, getuid());
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, private_folder());
    struct stat info {};
    ASSERT_EQ(stat(folder->c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(UserRuntimeDir, AFolderOthersCouldUseIsRefused) {
  const std::string folder = private_folder();
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    std::string error;
  };
  const Case cases[] = {
      {"open to others", [](const std::string& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0755);
       },
       folder + " is open to other users"},
      {"a file", [](const std::string& p) { close(creat(p.c_str(), 0600)); }, folder + " is not a folder"},
      {"a link to a private folder",
       [](const std::string& p) {
         fs::create_directory(p + "-target");
         chmod((p + "-target").c_str(), 0700);
         fs::create_directory_symlink(p + "-target", p);
       },
       folder + " is not a folder"},
  };
  for (const auto& c : cases) {
    c.make(folder);
    auto result = trellis::user_runtime_dir(nullptr, root, getuid());
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
    fs::remove_all(folder);
    fs::remove_all(folder + "-target");
  }
}

TEST_F(UserRuntimeDir, AFolderOfAnotherUserIsRefused) {
  // The folder is named after the user it should belong to.
  const uid_t other = getuid() + 1;
  const std::string folder = root + "/trellis-runtime-" + std::to_string(other);
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  auto result = trellis::user_runtime_dir(nullptr, root, other);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), folder + " belongs to another user");
}

}  // namespace
