/*
 * Makes the page-channel key from 24 random bytes written as lower-case hex, 48 characters long.
 */
#include "trellis/app/page_channel_key.hpp"

#include <cstddef>
#include <random>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace trellis::detail {

namespace {

void fill_random(unsigned char* bytes, std::size_t size) {
#if defined(__linux__)
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked or return no bytes; the loop keeps calling until
  // every byte is filled.
  while (filled < size) {
    const ssize_t n = getrandom(bytes + filled, size - filled, 0);
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
#else
  std::random_device source;
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(source());
#endif
}

}  // namespace

std::string make_page_channel_key() {
  unsigned char bytes[24];
  fill_random(bytes, sizeof bytes);
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High nibble first: byte 0xa7 gives "a7".
    key += digits[b >> 4];
    key += digits[b & 0xf];
  }
  return key;
}

}  // namespace trellis::detail
