// Whole reads, writes, copies and cuts of a file at given offsets, made only of calls that are
// safe in a signal handler, so that the writer and its undo on a fatal signal share them.
// Each repeats its call after an interruption (EINTR) and after a partial transfer, and gives
// false when a call fails or the file gives fewer bytes than asked.
#ifndef GRATINGS_SAVING_SIGNAL_SAFE_IO_H_
#define GRATINGS_SAVING_SIGNAL_SAFE_IO_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace gratings {

bool PwriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset);
bool PreadAll(int fd, std::uint8_t* data, std::size_t size, off_t offset);

// Copies `size` bytes from `from` at `from_offset` to `to` at `to_offset` through `buffer`.
bool CopyBytes(int from, off_t from_offset, int to, off_t to_offset, std::size_t size,
               std::uint8_t* buffer, std::size_t buffer_size);

// Cuts the file to `size`.
bool CutTo(int fd, off_t size);

}  // namespace gratings

#endif  // GRATINGS_SAVING_SIGNAL_SAFE_IO_H_
