/*
 * Finds a folder for per-user runtime files. It uses XDG_RUNTIME_DIR when that holds an absolute
 * path. Otherwise it makes a folder named after the uid under the temp root, owner-only, and
 * accepts it only if it is a real folder owned by that uid with no group or other rights. For
 * example, uid 1000 under /tmp gives /tmp/trellis-runtime-1000.
 */
#include "trellis/user_runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trellis {

std::expected<std::string, std::string> user_runtime_dir(const char* xdg_runtime_dir, const std::string& temp_root,
                                                         uid_t uid) {
  // A relative or empty value is ignored, as if the variable were unset.
  if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') return std::string(xdg_runtime_dir);

  const std::string folder = temp_root + "/trellis-runtime-" + std::to_string(uid);
  // An existing folder is not an error here; the checks below decide whether it may be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot make " + folder + ": " + std::strerror(errno));
  }
  // Someone else may have made it first: use it only if it is ours alone.
  struct stat info {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
  // check.
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected("cannot read " + folder + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(folder + " is not a folder");
  if (info.st_uid != uid) return std::unexpected(folder + " belongs to another user");
  if ((info.st_mode & 077) != 0) return std::unexpected(folder + " is open to other users");
  return folder;
}

std::expected<std::string, std::string> user_runtime_dir() {
  const char* temp = std::getenv("TMPDIR");
  const std::string temp_root = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
  return user_runtime_dir(std::getenv("XDG_RUNTIME_DIR"), temp_root, ::getuid());
}

}  // namespace trellis
