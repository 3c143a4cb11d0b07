// Running out of memory ends the process at once, without unwinding: the
// global allocation functions write one line and abort. The nothrow forms keep
// their contract and hand the null pointer to the caller that asked for it.
#include <charconv>
#include <cstdlib>
#include <new>

#include "trellis/thread/stop.hpp"

namespace {

// Builds the message in a stack buffer, since the heap has just failed. For size 4096 the line is
// "memory allocation of 4096 bytes failed", and even a 20-digit size fits in 80 bytes.
[[noreturn]] void allocation_failed(std::size_t size) noexcept {
  char line[80] = "memory allocation of ";
  std::size_t used = sizeof("memory allocation of ") - 1;
  auto [end, ec] = std::to_chars(line + used, line + sizeof line, size);
  used = static_cast<std::size_t>(end - line);
  constexpr char tail[] = " bytes failed";
  for (char c : tail) {
    // Skips the tail's terminating null, so the line carries no zero byte.
    if (c != '\0') line[used++] = c;
  }
  trellis::write_error_line({line, used});
  std::abort();
}

void* allocate(std::size_t size) noexcept {
  // Zero becomes one because malloc(0) may return null, and a successful new must return a
  // distinct non-null pointer.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  allocation_failed(size);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) noexcept {
  auto alignment = static_cast<std::size_t>(align);
  // posix_memalign requires a power of two that is a multiple of sizeof(void*); raising smaller
  // alignments to it keeps that true.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  if (size == 0) size = 1;
#ifdef _WIN32
  if (void* p = _aligned_malloc(size, alignment)) return p;
#else
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size) == 0) return p;
#endif
  allocation_failed(size);
}

// Windows frees aligned blocks with a function of their own.
void free_aligned(void* p) noexcept {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }

// The nothrow forms call malloc directly, so a failure returns null instead of reaching
// allocation_failed.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms ignore the size, since free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Aligned deletes must pair with aligned news, because on Windows those blocks come from
// _aligned_malloc.
void operator delete(void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free_aligned(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
