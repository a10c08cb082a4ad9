// FileId: a file by what the kernel knows it as (device and inode), whatever name led to it;
// IdOf makes one from stat(2)'s answer. WriteClaims: what a save asks before it writes a file,
// so that a job writing many files (a stimulus set) can refuse one it holds already, or a
// pipe or device that its own record goes to.
#ifndef GRATINGS_SAVING_FILE_ID_H_
#define GRATINGS_SAVING_FILE_ID_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>

namespace gratings {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

inline FileId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

class WriteClaims {
 public:
  virtual ~WriteClaims() = default;
  // Throws (an Exception) to refuse writing the file `id`. May be called from several threads.
  virtual void Claim(const FileId& id) = 0;
  // A file claimed by a save that did not write it after all.
  virtual void Unclaim(const FileId& id) = 0;
  // Throws (an Exception) to refuse writing to the pipe, device or socket `id`, which is not
  // claimed (a device such as /dev/null takes any number of writes). Takes every one unless
  // overridden.
  virtual void CheckStream(const FileId& id) { static_cast<void>(id); }
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_FILE_ID_H_
