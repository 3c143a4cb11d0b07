#include "trellis/thread/stop.hpp"

#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>

namespace trellis {

void write_error_line(std::string_view text) noexcept {
#ifdef _WIN32
  // Lines end in "\n" alone, as everywhere, not in the text mode's "\r\n".
  static const bool binary = _setmode(STDERR_FILENO, _O_BINARY) != -1;
  (void)binary;
#endif
  auto write_all = [](const char* data, std::size_t size) {
    while (size > 0) {
      // At most 1 GiB a call: Windows counts in unsigned int.
      const auto chunk = static_cast<unsigned>(std::min<std::size_t>(size, std::size_t{1} << 30));
      const auto n = ::write(STDERR_FILENO, data, chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  };
  write_all(text.data(), text.size());
  write_all("\n", 1);
}

void stop(std::string_view message) {
  write_error_line(message);
  throw Stopped{std::string(message)};
}

void stop(std::string_view message, std::string_view cause) {
  std::string text;
  text.reserve(message.size() + 2 + cause.size());
  text.append(message).append(": ").append(cause);
  write_error_line(text);
  throw Stopped{std::move(text)};
}

}  // namespace trellis
