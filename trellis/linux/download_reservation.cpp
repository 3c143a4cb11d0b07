/*
 * Reserves a download's final name with an empty placeholder file and a .part file beside it, both
 * created exclusively, and trying numbered forms of the safe name in turn. complete_download
 * renames the part onto the placeholder, or onto a freshly reserved name if the placeholder
 * changed. abandon_download removes whatever is left.
 */
#include "trellis/linux/download_reservation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "trellis/page/download_name.hpp"

namespace trellis::detail {

namespace {

// At most this many numbered names are tried before giving up.
constexpr int most_candidates = 10000;
constexpr std::string_view part_suffix = ".part";

std::size_t name_max(const std::filesystem::path& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  // When pathconf gives no limit, usual_name_max is used.
  return limit > 0 ? static_cast<std::size_t>(limit) : usual_name_max;
}

// 0 when created, else the error: EEXIST for an entry (a dangling symbolic
// link too) that is already there.
int create_exclusively(const std::filesystem::path& path) {
  // O_NOFOLLOW keeps a symbolic link from being followed. The descriptor is closed at once,
  // because the empty file only holds the name.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// The file is what reserve_download left: an empty regular file.
bool is_placeholder(const std::filesystem::path& path) {
  struct stat entry {};
  return lstat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && entry.st_size == 0;
}

Error error_at(const std::filesystem::path& path, int error) {
  return Error{path.string() + ": " + std::strerror(error)};
}

}  // namespace

std::expected<DownloadReservation, Error> reserve_download(const std::filesystem::path& folder,
                                                           std::string_view suggested) {
  const std::size_t limit = name_max(folder);
  // The base name leaves download_name_room of the limit for the number and suffix. When the limit
  // is no larger than that room, half the limit is used instead.
  const std::string name =
      safe_download_name(suggested, limit > download_name_room ? limit - download_name_room : limit / 2);
  for (int n = 0; n < most_candidates; ++n) {
    DownloadReservation reservation;
    reservation.final_path = folder / numbered_download_name(name, n);
    reservation.part_path = reservation.final_path;
    reservation.part_path += part_suffix;
    if (const int error = create_exclusively(reservation.final_path); error != 0) {
      if (error == EEXIST) continue;
      return std::unexpected(error_at(reservation.final_path, error));
    }
    // A taken part name gives up this number as well: its placeholder is removed and the next
    // number is tried.
    if (const int error = create_exclusively(reservation.part_path); error != 0) {
      unlink(reservation.final_path.c_str());
      if (error == EEXIST) continue;
      return std::unexpected(error_at(reservation.part_path, error));
    }
    return reservation;
  }
  return std::unexpected(Error{"no free name for \"" + name + "\" in " + folder.string()});
}

std::expected<std::filesystem::path, Error> complete_download(const DownloadReservation& reservation) {
  std::filesystem::path target = reservation.final_path;
  // Something else now sits at the final name, so a fresh name is reserved. Its own part file is
  // removed, since only its placeholder is used.
  if (!is_placeholder(target)) {
    auto other = reserve_download(target.parent_path(), target.filename().string());
    if (!other) return std::unexpected(other.error());
    unlink(other->part_path.c_str());
    target = other->final_path;
  }
  if (rename(reservation.part_path.c_str(), target.c_str()) != 0) {
    const int error = errno;
    // After a failed rename, the part and the target's placeholder are removed.
    abandon_download({target, reservation.part_path});
    return std::unexpected(error_at(target, error));
  }
  return target;
}

void abandon_download(const DownloadReservation& reservation) {
  unlink(reservation.part_path.c_str());
  if (is_placeholder(reservation.final_path)) unlink(reservation.final_path.c_str());
}

}  // namespace trellis::detail
