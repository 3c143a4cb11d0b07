#include "trellis/instance/user_runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trellis {

namespace {

// Whether folder is a real folder of uid's that no one else may enter; the
// reason when it is not.
std::expected<void, std::string> private_to(const std::string& folder, uid_t uid) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected("cannot read " + folder + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(folder + " is not a folder");
  if (info.st_uid != uid) return std::unexpected(folder + " belongs to another user");
  if ((info.st_mode & 077) != 0) return std::unexpected(folder + " is open to other users");
  return {};
}

// Makes folder and the folders above it that are missing, each for the user
// alone; what cannot be made is found out by the check that follows.
void make_missing(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1)) {
    (void)::mkdir(folder.substr(0, end).c_str(), 0700);
  }
  (void)::mkdir(folder.c_str(), 0700);
}

}  // namespace

std::expected<std::string, std::string> user_runtime_dir(const char* xdg_runtime_dir, const std::string& temp_root,
                                                         uid_t uid) {
  // The session's folder, when it is what the session should have made:
  // another user could otherwise hold the lock or answer the hand-overs. A
  // missing one is made, as the libraries of the program make it anyway, so
  // that every start decides alike.
  if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
    make_missing(xdg_runtime_dir);
    if (private_to(xdg_runtime_dir, uid)) return std::string(xdg_runtime_dir);
  }

  const std::string folder = temp_root + "/trellis-runtime-" + std::to_string(uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot make " + folder + ": " + std::strerror(errno));
  }
  // Someone else may have made it first: use it only if it is ours alone.
  if (auto usable = private_to(folder, uid); !usable) return std::unexpected(usable.error());
  return folder;
}

std::expected<std::string, std::string> user_runtime_dir() {
  const char* temp = std::getenv("TMPDIR");
  const std::string temp_root = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  return user_runtime_dir(std::getenv("XDG_RUNTIME_DIR"), temp_root, ::getuid());
}

}  // namespace trellis
