#include "saving/sync_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace gratings {

namespace {

// A descriptor on the file system that holds `path`: its folder (the part up to the last
// "/", or "."), or else the file itself; -1 when neither opens.
int OpenOnFileSystem(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

}  // namespace

SyncBatch::~SyncBatch() {
  for (const auto& [device, fd] : file_systems_) {
    if (fd >= 0) close(fd);
  }
}

void SyncBatch::Add(const std::string& path) {
  struct stat st;
  const bool known = stat(path.c_str(), &st) == 0;
  // A device, a pipe or a socket keeps nothing on a file system of its own to flush.
  if (known && !S_ISREG(st.st_mode)) return;
  std::lock_guard lock(mutex_);
  pending_ = true;
  if (known && file_systems_.contains(st.st_dev)) return;
  const int fd = OpenOnFileSystem(path);
  struct stat on;
  if (fd >= 0 && fstat(fd, &on) == 0) {
    const auto [at, added] = file_systems_.emplace(on.st_dev, fd);
    if (!added) close(fd);
    if (!known || on.st_dev == st.st_dev) return;
  } else if (fd >= 0) {
    close(fd);
  }
  // The file's own file system could not be opened: sync(2) will have to do.
  file_systems_.emplace(known ? st.st_dev : dev_t{0}, -1);
}

int SyncBatch::Flush() {
  std::lock_guard lock(mutex_);
  if (!pending_) return 0;
  pending_ = false;
  int first_error = 0;
  bool whole_system = false;
  for (const auto& [device, fd] : file_systems_) {
    if (fd < 0) {
      whole_system = true;
    } else if (syncfs(fd) != 0 && first_error == 0) {
      first_error = errno;
    }
  }
  if (whole_system) sync();
  return first_error;
}

}  // namespace gratings
