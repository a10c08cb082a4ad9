#include "saving/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <random>

#include "runtime/errors.h"

namespace gratings {

namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr int kMaxTempNameTries = 100;

// The folder part of `path` ("." when it has none) and the name after its last "/".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows `path` while it names a symbolic link; gives the path of the file finally pointed to
// (which need not exist) or false on a loop or an unreadable link.
bool ResolveSymlinks(std::string path, std::string& resolved) {
  for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = path;
      return true;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return false;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return false;
}

// Writes all of `content`, continuing after partial writes; false when a write fails or
// stores nothing.
bool WriteAll(int fd, std::span<const std::uint8_t> content, const WriteFunction& write_fn) {
  std::size_t done = 0;
  while (done < content.size()) {
    const std::uint8_t* data = content.data() + done;
    const std::size_t size = content.size() - done;
    const ssize_t n = write_fn ? write_fn(fd, data, size) : ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates a new, empty file with a name no other file has in `folder`; gives its descriptor
// (-1 on failure) and its path.
int CreateTempFile(const std::string& folder, std::string& temp_path) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::minstd_rand rng(static_cast<unsigned>(ticks) ^ (static_cast<unsigned>(getpid()) << 16));
  std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
  for (int attempt = 0; attempt < kMaxTempNameTries; ++attempt) {
    std::string name = ".gratings-";
    for (int i = 0; i < 8; ++i) name += kChars[pick(rng)];
    name += ".tmp";
    temp_path = folder == "/" ? "/" + name : folder + "/" + name;
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Flushes a folder's entries to disk, so that a rename in it survives a crash. Best effort: a
// file system that cannot flush folders still has the new content in place.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes into an existing file that is not a regular file (a device, a named pipe) in place.
void WriteInPlace(const std::string& file_name, const std::string& target,
                  std::span<const std::uint8_t> content, const WriteFunction& write_fn) {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EFCreateError(file_name);
  const bool written = WriteAll(fd, content, write_fn);
  const bool closed = close(fd) == 0;
  if (!written || !closed) throw EWriteError();
}

}  // namespace

void WriteFileAtomically(const std::string& file_name, std::span<const std::uint8_t> content,
                         const WriteFunction& write_fn) {
  std::string target;
  if (file_name.empty() || !ResolveSymlinks(file_name, target) || NameOf(target).empty()) {
    throw EFCreateError(file_name);
  }

  struct stat existing;
  bool exists = false;
  if (lstat(target.c_str(), &existing) == 0) {
    exists = true;
    if (S_ISDIR(existing.st_mode)) throw EFCreateError(file_name);
    if (!S_ISREG(existing.st_mode)) {
      WriteInPlace(file_name, target, content, write_fn);
      return;
    }
    // A file nobody may write is read-only for root too; otherwise the caller's own rights
    // (and a read-only mount or an immutable file) decide.
    if ((existing.st_mode & 0222) == 0 ||
        faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      throw EFCreateError(file_name);
    }
  } else if (errno != ENOENT) {
    throw EFCreateError(file_name);
  }

  const std::string folder = FolderOf(target);
  std::string temp_path;
  const int fd = CreateTempFile(folder, temp_path);
  if (fd < 0) throw EFCreateError(file_name);

  // Until the rename succeeds, every way out closes and removes the temporary file.
  struct TempFile {
    int fd;
    const std::string& path;
    bool open = true;
    bool renamed = false;
    ~TempFile() {
      if (open) close(fd);
      if (!renamed) unlink(path.c_str());
    }
  } temp{fd, temp_path};

  if (exists) {
    if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
      // Best effort: only root may give the file away; a failure keeps the caller as owner.
      (void)!fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (fchmod(fd, existing.st_mode & 07777) != 0) throw EFCreateError(file_name);
  }

  if (!WriteAll(fd, content, write_fn) || fsync(fd) != 0) throw EWriteError();
  temp.open = false;
  if (close(fd) != 0) throw EWriteError();

  if (rename(temp_path.c_str(), target.c_str()) != 0) {
    if (errno == ENOSPC || errno == EDQUOT) throw EWriteError();
    throw EFCreateError(file_name);
  }
  temp.renamed = true;
  SyncFolder(folder);
}

}  // namespace gratings
