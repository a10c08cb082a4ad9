// WriteFile: the one way the program writes a file (the window's Save and the renderer's -o).
// A save keeps what the user relied on (owner, group, mode, links, attributes), never destroys
// the old file, and leaves nothing behind.
//
// `path` is a sequence of bytes used exactly as given: never decoded, re-encoded or resolved
// by the program. The kernel resolves it (the folder part is opened, then the name inside it),
// so permissions and link protections apply as for a shell redirect (`printf x > path`), and
// every path open(2) accepts works, up to 4,095 bytes; a longer one is refused
// (EFCreateError, ENAMETOOLONG), as open(2) refuses it.
//
// Which way the content is written:
//   - No file of that name: a new file is written unnamed (a named temporary file where the
//     file system has no unnamed ones) and linked in under the name complete, so the name
//     shows the whole content or nothing. Its mode is 0666 less the umask, as for a redirect.
//     A symbolic link to a file that does not exist is followed by the kernel, which creates
//     the file; that one is then written in place.
//   - A regular file that the name itself is (not a link to it), with one link, in a folder
//     where files may be created, whose owner, group, mode and extended attributes (ACLs
//     included) a new file can be given: a new file with all of those is written, flushed and
//     renamed over it. Readers see the old content or the new, never a mixture.
//   - Any other regular file (a link to it, more than one link, another user's file the
//     caller may write, a read-only or sticky folder, a bind-mounted file, no room for a second
//     copy): written in place. The space is reserved first, so a full disk or a quota fails
//     before any byte changes; the old content is kept (in memory, or in an unnamed file in
//     $TMPDIR or /tmp when over 64 MiB), the new one written and the file cut to its length
//     and flushed; on any failure the old content is put back. The
//     inode, owner, group, mode, links and attributes stay.
//   - A regular file that this process already has open for writing (its standard output
//     redirected to the file, reached again as /dev/stdout, /dev/fd/N or /proc/self/fd/N): written
//     through that descriptor at its current position (at the end when opened for appending),
//     as if written to the output; nothing before or after it is removed.
//   - Not a regular file (a character device such as /dev/null or a terminal, a named pipe, a
//     pipe reached as /dev/stdout): written at its current position, never truncated or
//     replaced.
//
// Waits: while a StopOnSignal lives (a job that stops in order, undo_on_signal.h), a save that
// waits for a named pipe's reader or for room on a pipe or device gives up once a stop
// signal is recorded: EFCreateError or EWriteError (ECANCELED), a pipe's reader then perhaps
// with part of the bytes.
//
// Interruptions: SIGINT, SIGTERM and SIGHUP (when the program leaves them at their default
// action) during a save remove the temporary name or put the old content back before the
// process ends. After SIGKILL or a crash, a created or replaced file is wholly old or wholly
// new; a temporary name is left behind only when the kill falls between linking the new file
// in under it and the rename (two system calls), or, on file systems without unnamed files,
// at any time; a file written in place may be part-written. SIGPIPE and SIGXFSZ do not end
// the process while it writes; the write fails instead.
//
// Errors (the old file keeps its content after either):
//   - EFCreateError(path), naming `path` exactly as given, when the file cannot be opened or
//     created: a file without write permission (a file with no write bit at all is read-only
//     for root too), a missing folder, a folder's name or a name ending in "/", a link the
//     kernel refuses, a folder where no file may be created, a named pipe that nobody reads
//     (with PipeWait::kFailAtOnce).
//   - EWriteError when the content cannot be stored completely: a full disk or a quota
//     (found when reserving the space), an I/O error, a failing flush, a reader that went away.
//
// `pipe` says what to do with a named pipe that no process is reading: kFailAtOnce throws
// EFCreateError at once (the window must not freeze), kWaitForReader waits for a reader as
// `cat > fifo` does (the batch renderer).
//
// Threads: saves of different files may run on several threads at once (up to 64; more wait
// for one to end). A signal that ends the process undoes every save in progress, each on its
// own thread, before the process ends. Two saves of one file (the same device and inode,
// whatever names reach it) never overlap: the later one waits until the earlier has ended and
// then looks its name up again. A save in progress on another thread is never taken for a
// descriptor the process was given (the route above for a file already open for writing).
//
// Claims: with `claims`, the save asks claims->Claim(id) for the regular file it is about to
// write (an existing one, before any byte of it changes; a new one, before it gets its name;
// devices and pipes are not claimed, but claims->CheckStream(id) may refuse one) and
// gives up, passing on what Claim throws, with nothing changed, when Claim refuses. A job that
// must write each file once (a stimulus set) refuses files it wrote already. Unclaim(id) is
// called for a new file that was claimed but then not used.
//
// Durability: with Durability::kNow (the default) every file written is on stable storage,
// with its name, when WriteFile returns. With kLaterForNewFiles a file that did not exist
// before is linked in under its name unflushed (the name still shows the whole content or
// nothing to every process, and a killed process leaves it whole), and the caller makes it
// durable later, many files at once (SyncBatch, sync_batch.h); a file written in place is
// flushed as ever, since its old content is at stake, and so is a file replaced by rename
// unless the caller takes the replacement to make later (`later`, PendingReplacement below).
#ifndef GRATINGS_SAVING_FILE_WRITER_H_
#define GRATINGS_SAVING_FILE_WRITER_H_

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "saving/file_id.h"
#include "saving/save_descriptors.h"

namespace gratings {

enum class PipeWait { kFailAtOnce, kWaitForReader };

// Limits for a save that must not hold its caller for long (the window's, the Python module's):
// with a stall limit, a device or pipe that takes no byte for that long (a reader that does not
// read, a stalled device) fails the save; with `cancel`, setting it fails the save at the next
// piece written (64 KiB) or within a tenth of a second of waiting for room. Either way the save
// ends as any failed one, with EWriteError (ETIMEDOUT or ECANCELED) and the old file as it was.
// With `cancel`, a wait for a named pipe's reader (PipeWait::kWaitForReader) looks for one every
// 20 ms and ends, once `cancel` is set, with EFCreateError (ECANCELED), the pipe never opened.
struct WriteLimits {
  std::chrono::milliseconds stall_limit{0};  // 0: no limit
  const std::atomic<bool>* cancel = nullptr;
};

enum class Durability { kNow, kLaterForNewFiles };

class PendingReplacement;

// With `later` (and Durability::kLaterForNewFiles), a file that would be replaced by a new one
// renamed over it is not replaced yet: the new file is written, unflushed and unnamed, and
// handed over in *later; the old file stays under its name until the caller commits it.
// (Where the file system has no unnamed files, the replacement is done at once, flushed.)
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes,
               PipeWait pipe = PipeWait::kFailAtOnce, WriteClaims* claims = nullptr,
               const WriteLimits& limits = {}, Durability durability = Durability::kNow,
               std::unique_ptr<PendingReplacement>* later = nullptr);

// A replacement written but not yet in place: the new file, with the old one's owner, group,
// mode and attributes, is open and unnamed in the old file's folder. The caller flushes many
// of them at once (SyncBatch::Flush: the file system's data), then commits each, which renames
// it over its old file when the name still leads to that file, and then flushes the folders
// together (SyncBatch again). At every moment the name holds the whole old file or the whole
// new one; dropped uncommitted (a failed flush, the process killed), the new file vanishes
// and the old one stays. The old file stays claimed until the commit, which unclaims it
// through `claims` (the save's, or others that answer for the same job).
class PendingReplacement {
 public:
  ~PendingReplacement();
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  // Gives 0, or the error that left the old file in place (ESTALE: the name leads elsewhere
  // now).
  // With `old_file`, the old file's descriptor is handed over rather than closed: closing the
  // last one frees the old file's blocks, which can take milliseconds, so a caller may do it
  // where the wait costs less.
  int Commit(WriteClaims* claims = nullptr, UniqueFd* old_file = nullptr);

 private:
  friend struct PendingReplacementMaker;
  PendingReplacement() = default;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// End of public API. Test-only declarations follow: they let a test change what the writer
// meets, and nothing else uses them.

// Stands in for write(2) on the file's content (to make writes come up short, fail or slow).
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// The places where a test may change what the writer meets.
struct WriterSeams {
  WriteFunction write;
  // Acts as if the file system had no unnamed temporary files.
  bool named_temporary = false;
  // The most old content kept in memory while writing in place; more goes to a file.
  std::size_t memory_backup_limit = std::size_t{64} << 20;
};

// WriteFile with `seams` in place.
void WriteFileWithSeams(const std::string& path, std::span<const std::uint8_t> bytes,
                        PipeWait pipe, const WriterSeams& seams, WriteClaims* claims = nullptr);

}  // namespace gratings

#endif  // GRATINGS_SAVING_FILE_WRITER_H_
