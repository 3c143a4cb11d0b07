/*
 * Tests trellis::user_runtime_dir, which takes a candidate folder (the XDG runtime value, possibly
 * null), a root and a uid, and returns either a path or an error text. Each test gets a fresh
 * temporary root from the fixture, and the fixture wipes it afterwards, so a fallback folder made
 * by one test never reaches another. A usable candidate is returned as it is. A usable candidate
 * is absolute and either is a real folder owned by the uid with mode 0700, or is missing and is
 * then made with that mode. Otherwise the function falls back to root/trellis-runtime-<uid>, which
 * it makes or reuses. It refuses that fallback with a message when it is open to others, is not a
 * real folder, or belongs to another uid.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "trellis/instance/user_runtime_dir.hpp"

namespace {

namespace fs = std::filesystem;

struct UserRuntimeDir : ::testing::Test {
  UserRuntimeDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable buffer; pattern.data() gives
    // one, and root then holds the unique folder's path.
    std::string pattern = (fs::temp_directory_path() / "runtime-dir-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  // remove_all also takes away the fallback folder and any links or link targets a test leaves
  // behind.
  ~UserRuntimeDir() override { fs::remove_all(root); }
  // The fallback path the function should use, e.g. root/trellis-runtime-1000 for uid 1000.
  std::string private_folder() const { return root + "/trellis-runtime-" + std::to_string(getuid()); }
  std::string root;
};

TEST_F(UserRuntimeDir, APrivateXdgRuntimeDirIsTakenAsItIs) {
  const std::string session = root + "/session";
  fs::create_directory(session);
  // A folder owned by the current user with mode 0700 passes every check, so the fallback folder
  // must not even be made.
  chmod(session.c_str(), 0700);
  EXPECT_EQ(trellis::user_runtime_dir(session.c_str(), root, getuid()), session);
  EXPECT_FALSE(fs::exists(private_folder()));
}

TEST_F(UserRuntimeDir, AMissingXdgRuntimeDirIsMadeForTheUserAlone) {
  // Another start, or a library of the program, would make it all the same.
  for (const std::string& session : {root + "/session", root + "/run/user/session"}) {
    EXPECT_EQ(trellis::user_runtime_dir(session.c_str(), root, getuid()), session);
    struct stat info {};
    ASSERT_EQ(stat(session.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Only the permission bits are compared, so the file type bits of st_mode don't matter; 0700
    // leaves group and others no access.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(fs::exists(private_folder()));
}

TEST_F(UserRuntimeDir, AnXdgRuntimeDirThatIsNotTheUsersAloneLeavesThePrivateFolder) {
  const std::string session = root + "/session";
  // Each case builds an unusable candidate at session, and the function must then fall back to the
  // private folder rather than fail.
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"open to others", [](const std::string& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0755);
       }},
      {"a file", [](const std::string& p) { close(creat(p.c_str(), 0600)); }},
      {"a link to a private folder",
       [](const std::string& p) {
         fs::create_directory(p + "-target");
         chmod((p + "-target").c_str(), 0700);
         // A link counts as unusable even though its target is private, so the check must not
         // follow links.
         fs::create_directory_symlink(p + "-target", p);
       }},
  };
  for (const auto& c : cases) {
    c.make(session);
    EXPECT_EQ(trellis::user_runtime_dir(session.c_str(), root, getuid()), private_folder()) << c.what;
    // Clearing both paths between cases lets the next make start from nothing; the -target folder
    // exists only in the link case.
    fs::remove_all(session);
    fs::remove_all(session + "-target");
  }
  // Another user's folder, closed to everyone else.
  fs::create_directory(session);
  chmod(session.c_str(), 0700);
  const uid_t other = getuid() + 1;
  // Only root can hand a folder to another uid with chown, so unprivileged runs swap roles: the
  // folder stays ours and the function is asked on behalf of uid+1.
  if (getuid() == 0) {
    ASSERT_EQ(chown(session.c_str(), other, other), 0);
    EXPECT_EQ(trellis::user_runtime_dir(session.c_str(), root, getuid()), private_folder()) << "another user's";
  } else {
    // The folder is ours, so to the other user it is someone else's.
    auto result = trellis::user_runtime_dir(session.c_str(), root, other);
    // For uid+1 the fallback may itself be refused, so the test only demands that the candidate is
    // not accepted.
    EXPECT_FALSE(result && *result == session) << "another user's";
  }
}

TEST_F(UserRuntimeDir, WithoutOneAPrivateFolderIsMadeAndUsedAgain) {
  // A null pointer, an empty string and a relative path are all rejected; the static_cast gives
  // the list one element type. The second and third rounds find the folder already made and must
  // reuse it.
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

// When the fallback folder itself is wrong, the function fails with a message that names the
// folder and the reason.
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
  // The folder is made by the running user but named for uid+1, so its owner differs from the uid
  // it is checked for, whoever runs the test.
  const std::string folder = root + "/trellis-runtime-" + std::to_string(other);
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  auto result = trellis::user_runtime_dir(nullptr, root, other);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), folder + " belongs to another user");
}

}  // namespace
