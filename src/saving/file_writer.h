// WriteFile: the one way the program writes a file (the window's Save and the renderer's -o).
//
// `path` is a sequence of bytes used exactly as given: it is never decoded, re-encoded or
// resolved by the program; the kernel resolves it, so permissions and link protections apply
// as they do to a shell redirect (`printf x > path`). Errors name `path` exactly as given.
//
// Throws EFCreateError(path) when the file cannot be opened or created, EWriteError when the
// content cannot be stored completely. Either way an existing file keeps its old content.
//
// `pipe` says what to do when `path` is a named pipe that no process is reading:
// kFailAtOnce throws EFCreateError at once (the window must not freeze), kWaitForReader waits
// for a reader like `cat > fifo` does (the batch renderer).
#ifndef GRATINGS_SAVING_FILE_WRITER_H_
#define GRATINGS_SAVING_FILE_WRITER_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace gratings {

enum class PipeWait { kFailAtOnce, kWaitForReader };

// Stands in for write(2) in tests (to make writes come up short or slow).
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes,
               PipeWait pipe = PipeWait::kFailAtOnce);

// Test-only: WriteFile with every write(2) of the content going through `write_fn`.
void WriteFileForTest(const std::string& path, std::span<const std::uint8_t> bytes,
                      PipeWait pipe, const WriteFunction& write_fn);

}  // namespace gratings

#endif  // GRATINGS_SAVING_FILE_WRITER_H_
