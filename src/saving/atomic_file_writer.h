// WriteFileAtomically: replaces a file's whole content in one step, so that a reader (or the
// user, after a failure) only ever sees the old content or the new one, never a mixture.
//
// The content goes to a new temporary file in the target's folder, is flushed to disk (fsync)
// and then renamed over the target. On any failure the temporary file is removed and an
// existing target keeps its content exactly.
//
//   - The target is `file_name`, or, when that is a symbolic link, the file the link finally
//     points to: the link itself stays a link. Its extension means nothing.
//   - An existing target is replaced without a question and keeps its permission bits (and,
//     where the caller may set them, its owner and group).
//   - Throws EFCreateError(file_name) (the name exactly as passed) and writes nothing when the
//     target cannot be written: an existing file without write permission (a file with no write
//     bit at all counts as read-only for every user, root included), a name that is a folder or
//     ends in "/", a folder that does not exist or in which no file can be created, or a
//     replacement that the file system refuses.
//   - Throws EWriteError when the content cannot be stored completely (a full disk, an I/O
//     error, a failing flush).
//   - An existing target that is not a regular file or a folder (a device such as /dev/null, a
//     named pipe) cannot be replaced by renaming; it is opened and written in place.
//
// `write_fn`, when given, stands in for write(2) (tests use it to make writes come up short);
// partial writes are continued, and a write that stores nothing or fails raises EWriteError.
#ifndef GRATINGS_SAVING_ATOMIC_FILE_WRITER_H_
#define GRATINGS_SAVING_ATOMIC_FILE_WRITER_H_

#include <cstdint>
#include <span>
#include <string>

#include "saving/file_writer.h"

namespace gratings {

void WriteFileAtomically(const std::string& file_name, std::span<const std::uint8_t> content,
                         const WriteFunction& write_fn = {});

}  // namespace gratings

#endif  // GRATINGS_SAVING_ATOMIC_FILE_WRITER_H_
