#pragma once
// The user's folder for sockets and locks: $XDG_RUNTIME_DIR (made when
// missing) when it is a real folder of the user's that is closed to others,
// otherwise a private folder of the user's (mode 0700) under the temporary
// folder, made when missing.
#include <sys/types.h>

#include <expected>
#include <string>

namespace trellis {

std::expected<std::string, std::string> user_runtime_dir();

// The same with its inputs given: xdg_runtime_dir may be null; temp_root is
// where the private folder goes.
std::expected<std::string, std::string> user_runtime_dir(const char* xdg_runtime_dir, const std::string& temp_root,
                                                         uid_t uid);

}  // namespace trellis
