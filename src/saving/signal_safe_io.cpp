/*
 * One retry loop serves both positioned reads and positioned writes, and the copy alternates the
 * two through the caller's buffer, so nothing here allocates memory or moves a descriptor's own
 * file offset.
 */
#include "saving/signal_safe_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace gratings {

namespace {

// Repeats pread(2) or pwrite(2) until all of `size` bytes at `offset` are done.
template <typename Byte, typename Call>
bool AllAt(Call call, int fd, Byte* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = call(fd, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // A pread of 0 bytes is the end of the file, so a range reaching past it fails, with the bytes
    // before it already in `data`.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

bool PwriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
  return AllAt(pwrite, fd, data, size, offset);
}

bool PreadAll(int fd, std::uint8_t* data, std::size_t size, off_t offset) {
  return AllAt(pread, fd, data, size, offset);
}

bool CopyBytes(int from, off_t from_offset, int to, off_t to_offset, std::size_t size,
               std::uint8_t* buffer, std::size_t buffer_size) {
  while (size > 0) {
    // With `size` 20000 and a buffer of 8192, the rounds move 8192, 8192 and 3616 bytes.
    // `buffer_size` must not be 0, or `size` would never shrink.
    const std::size_t n = std::min(size, buffer_size);
    if (!PreadAll(from, buffer, n, from_offset) || !PwriteAll(to, buffer, n, to_offset)) {
      return false;
    }
    size -= n;
    from_offset += static_cast<off_t>(n);
    to_offset += static_cast<off_t>(n);
  }
  return true;
}

bool CutTo(int fd, off_t size) {
  int result;
  do {
    result = ftruncate(fd, size);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace gratings
