#include "cli/set_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gratings {

void SetFiles::Reserve(const FileId& id, std::uint64_t holder) {
  std::lock_guard lock(mutex_);
  holders_.emplace(id, holder);
}

void SetFiles::Claims::Claim(const FileId& id) {
  std::lock_guard lock(files_.mutex_);
  const auto [at, added] = files_.holders_.emplace(id, index_);
  if (!added && at->second != index_) throw SameFileError(at->second);
}

void SetFiles::Claims::Unclaim(const FileId& id) {
  std::lock_guard lock(files_.mutex_);
  const auto at = files_.holders_.find(id);
  if (at != files_.holders_.end() && at->second == index_) files_.holders_.erase(at);
}

bool SetFiles::RemoveEarlierFile(const std::string& name, bool& kept) {
  kept = false;
  // Under the lock, so that no figure of this set claims the file between the look and the
  // removal (a new file is claimed before it gets its name).
  std::lock_guard lock(mutex_);
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || holders_.contains(FileId{st.st_dev, st.st_ino})) return false;
  // Only a file the user could have overwritten: another user's read-only file in a shared
  // folder is theirs, even where the folder would let it be removed.
  if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 || unlink(name.c_str()) != 0) {
    kept = true;
    return false;
  }
  return true;
}

}  // namespace gratings
