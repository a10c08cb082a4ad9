#include "saving/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/errors.h"
#include "saving/file_attributes.h"
#include "saving/file_holds.h"
#include "saving/save_descriptors.h"
#include "saving/signal_safe_io.h"
#include "saving/temp_file.h"
#include "saving/undo_on_signal.h"

namespace gratings {

// A replacement's new file, kept open until it is committed: the folder (a descriptor of its
// own, since the save's is closed when it returns) before the file, so that it outlives it.
struct PendingReplacement::Parts {
  UniqueFd folder;
  std::optional<TempFile> temp;
  std::string name;
  FileId old_id;
};

struct PendingReplacementMaker {
  // A pending replacement whose new file will be made in the folder `dir_fd`, or nothing when
  // the folder cannot be opened again.
  static std::unique_ptr<PendingReplacement> Make(int dir_fd) {
    std::unique_ptr<PendingReplacement> pending(new PendingReplacement());
    pending->parts_ = std::make_unique<PendingReplacement::Parts>();
    // One of the saves' own descriptors, which a save never takes for one it was given.
    pending->parts_->folder =
        UniqueFd::Own(OpenOwn([dir_fd] { return fcntl(dir_fd, F_DUPFD_CLOEXEC, 3); }));
    if (!pending->parts_->folder.valid()) return nullptr;
    pending->parts_->temp.emplace(pending->parts_->folder.get());
    return pending;
  }
  static TempFile& Temp(PendingReplacement& pending) { return *pending.parts_->temp; }
  static void Aim(PendingReplacement& pending, const std::string& name, const FileId& old_id) {
    pending.parts_->name = name;
    pending.parts_->old_id = old_id;
  }
};

PendingReplacement::~PendingReplacement() = default;

int PendingReplacement::Commit(WriteClaims* claims, UniqueFd* old_file) {
  Parts& parts = *parts_;
  // Held open until it is unclaimed, so that its inode is not given to a new file meanwhile.
  UniqueFd old(openat(parts.folder.get(), parts.name.c_str(),
                            O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat now;
  if (!old.valid() || fstat(old.get(), &now) != 0 || IdOf(now) != parts.old_id) return ESTALE;
  if (const int error = parts.temp->ReplaceWith(parts.name); error != 0) return error;
  // The old file is gone: its inode may be given to a new file, which must not look claimed.
  if (claims != nullptr) claims->Unclaim(parts.old_id);
  if (old_file != nullptr) *old_file = std::move(old);
  return 0;
}

namespace {

// How one save goes: what WriteFile's options ask (its limits, its durability) and what a
// test's seams change (WriteFileWithSeams).
struct SaveSettings {
  WriteFunction write;  // write(2) on the file's content, or this
  bool named_temporary = false;
  std::size_t memory_backup_limit = std::size_t{64} << 20;
  bool new_file_flushed_later = false;  // Durability::kLaterForNewFiles
  const std::atomic<bool>* cancel = nullptr;  // WriteLimits::cancel, seen while a pipe waits
};

// ---------------------------------------------------------------------------------------------
// Small helpers

bool SameFile(const struct stat& a, const struct stat& b) { return IdOf(a) == IdOf(b); }

bool IsOutOfSpace(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Writes all of `bytes` at the descriptor's current position, continuing after partial writes.
// Gives 0, or the error of the write that failed (EIO for a write that stored nothing).
int WriteAll(int fd, std::span<const std::uint8_t> bytes, const WriteFunction& write_fn) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint8_t* data = bytes.data() + done;
    const std::size_t size = bytes.size() - done;
    const ssize_t n = write_fn ? write_fn(fd, data, size) : ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno != 0 ? errno : EIO;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The words added to a write error after which the old content could not be put back.
constexpr char kNotRestored[] = " (the old content could not be put back)";

// Reserves the blocks that writing [offset, offset + size) needs beyond the file's end, without
// changing its size, so that a full disk or a quota shows before any byte changes. Gives the
// error when there is no room; file systems that cannot reserve give 0 and are simply written.
int ReserveBeyondEnd(int fd, off_t old_size, off_t end) {
  if (end <= old_size) return 0;
  // The file size limit is not checked by every file system's reservation.
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(end) > limit.rlim_cur) {
    return EFBIG;
  }
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, old_size, end - old_size) == 0) return 0;
  return IsOutOfSpace(errno) ? errno : 0;
}

// Flushes a folder's entries, so that a new name in it survives a crash. Best effort: the
// folder may not be readable, or its file system may not flush folders.
void SyncFolder(int dir_fd) {
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// ---------------------------------------------------------------------------------------------
// The routes

// The lowest-numbered descriptor of this process that is open for writing on the regular file
// `st`, or -1. Such a file is one the process was given to write to (standard output
// redirected to it, `3>file`), reached again through /dev/stdout, /dev/fd/N or /proc/self/fd/N.
int OwnWritingDescriptor(const struct stat& st, int skip_fd) {
  // Saves in progress neither open nor close their descriptors while this looks.
  const std::lock_guard lock(OwnDescriptorsMutex());
  std::vector<int> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long n = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && n != own) fds.push_back(static_cast<int>(n));
    }
    closedir(dir);
  } else {
    fds = {0, 1, 2};
  }
  std::sort(fds.begin(), fds.end());
  for (const int fd : fds) {
    if (fd == skip_fd || IsOwnDescriptor(fd)) continue;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_PATH) == O_PATH || (flags & O_ACCMODE) == O_RDONLY) continue;
    struct stat other;
    if (fstat(fd, &other) == 0 && S_ISREG(other.st_mode) && SameFile(other, st)) return fd;
  }
  return -1;
}

// A copy of the bytes [offset, offset + size) of a file written in place: in memory up to
// `memory_limit` bytes, beyond that in an unnamed file in the temporary folder.
class Backup {
 public:
  // Gives false when the bytes cannot be read or kept.
  bool Take(int read_fd, off_t offset, std::size_t size, std::size_t memory_limit) {
    offset_ = offset;
    size_ = size;
    if (size <= memory_limit) {
      memory_.resize(size);
      return PreadAll(read_fd, memory_.data(), size, offset);
    }
    const char* folder = std::getenv("TMPDIR");
    file_.Reset(open(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                     O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!file_.valid()) return false;
    std::vector<std::uint8_t> buffer(1 << 20);
    return CopyBytes(read_fd, offset, file_.get(), 0, size, buffer.data(), buffer.size());
  }

  // Gives false when the old bytes could not all be written back.
  bool Restore(int fd) const {
    if (size_ == 0) return true;
    if (file_.valid()) {
      std::vector<std::uint8_t> buffer(1 << 20);
      return CopyBytes(file_.get(), 0, fd, offset_, size_, buffer.data(), buffer.size());
    }
    return PwriteAll(fd, memory_.data(), size_, offset_);
  }

  void Describe(Undo& undo) const {
    undo.old_bytes = file_.valid() || size_ == 0 ? nullptr : memory_.data();
    undo.old_bytes_fd = file_.get();
    undo.old_bytes_size = size_;
    undo.offset = offset_;
  }

 private:
  off_t offset_ = 0;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> memory_;
  UniqueFd file_;
};

// Writes `bytes` into the regular file `fd` at `offset` (for a descriptor opened with
// O_APPEND, its end), keeping a copy of every old byte that could change so that on a failure,
// or SIGINT/SIGTERM/SIGHUP, the file is put back as it was. With `cut`, the file ends after
// the new bytes; otherwise bytes after them stay. `read_fd` reads the old content (-1 when the
// file cannot be read: then only its length is put back).
void WriteRegularInPlace(int fd, int read_fd, off_t offset, bool cut,
                         std::span<const std::uint8_t> bytes, const SaveSettings& settings) {
  const std::size_t memory_limit = settings.memory_backup_limit;
  const WriteFunction& write_fn = settings.write;
  struct stat st;
  if (fstat(fd, &st) != 0) throw EWriteError();
  const off_t old_size = st.st_size;
  if ((fcntl(fd, F_GETFL) & O_APPEND) != 0) offset = old_size;
  const off_t end = offset + static_cast<off_t>(bytes.size());

  if (ReserveBeyondEnd(fd, old_size, end) != 0) throw EWriteError();

  // The old bytes that writing or cutting may change.
  const off_t keep_end = cut ? old_size : std::min(old_size, end);
  Backup backup;
  if (read_fd >= 0 && keep_end > offset &&
      !backup.Take(read_fd, offset, static_cast<std::size_t>(keep_end - offset),
                   memory_limit)) {
    throw EWriteError();
  }

  UndoGuard guard;
  guard.Update([&](Undo& undo) {
    undo.file_fd = fd;
    backup.Describe(undo);
    undo.offset = offset;
    undo.old_size = old_size;
  });

  bool ok = lseek(fd, offset, SEEK_SET) == offset && WriteAll(fd, bytes, write_fn) == 0;
  if (ok && cut && old_size > end) ok = ftruncate(fd, end) == 0;
  if (ok) ok = fsync(fd) == 0;
  if (!ok) {
    const bool restored =
        CutTo(fd, old_size) && backup.Restore(fd) && (fsync(fd) == 0 || errno == EINVAL);
    lseek(fd, offset, SEEK_SET);
    // The old content could not be put back (the device failed again): say so rather than
    // let the user believe the old file is intact.
    if (!restored) throw Exception(EWriteError().Message() + kNotRestored);
    throw EWriteError();
  }
}

// Replaces the regular file `target` (open as `fd`, named `name` in `dir_fd`) by a new file
// renamed over it, when the new file can be given everything the old one had: its owner and
// group, mode and extended attributes. Gives false, with nothing changed, when it cannot.
//
// With `later` (Durability::kLaterForNewFiles), an unnamed new file is neither flushed nor
// renamed: it is handed over in *later, the old file left as it is (see PendingReplacement).
bool ReplaceByRename(int dir_fd, const std::string& name, int fd, const struct stat& target,
                     std::span<const std::uint8_t> bytes, const SaveSettings& settings,
                     WriteClaims* claims, std::unique_ptr<PendingReplacement>* later) {
  std::unique_ptr<PendingReplacement> pending;
  if (later != nullptr && settings.new_file_flushed_later) {
    pending = PendingReplacementMaker::Make(dir_fd);
  }
  std::optional<TempFile> own_temp;
  if (pending == nullptr) own_temp.emplace(dir_fd);
  TempFile& temp = pending != nullptr ? PendingReplacementMaker::Temp(*pending) : *own_temp;
  if (temp.Create(0600, settings.named_temporary) != 0) return false;  // e.g. a read-only folder
  temp.HoldAndClaim(claims);

  struct stat made;
  if (fstat(temp.fd(), &made) != 0) return false;
  if ((made.st_uid != target.st_uid || made.st_gid != target.st_gid) &&
      fchown(temp.fd(), target.st_uid, target.st_gid) != 0) {
    return false;  // the file's owner or group could not be kept
  }
  if (!CopyAttributes(fd, temp.fd())) return false;
  // After the owner (changing it clears set-user-ID bits) and the ACLs (they set the mode).
  // Set-ID bits that the caller may not set are dropped without an error: check.
  if (fchmod(temp.fd(), target.st_mode & 07777) != 0 || fstat(temp.fd(), &made) != 0 ||
      made.st_mode != target.st_mode) {
    return false;
  }

  if (ReserveBeyondEnd(temp.fd(), 0, static_cast<off_t>(bytes.size())) != 0) return false;
  const int error = WriteAll(temp.fd(), bytes, settings.write);
  if (IsOutOfSpace(error)) return false;  // writing in place may need less room
  if (error != 0) throw EWriteError();

  // The name must still be the file that was opened.
  struct stat now;
  if (fstatat(dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, target)) {
    return false;
  }
  if (pending != nullptr && !temp.Named()) {
    PendingReplacementMaker::Aim(*pending, name, IdOf(target));
    *later = std::move(pending);
    return true;
  }
  if (fsync(temp.fd()) != 0) throw EWriteError();
  if (temp.ReplaceWith(name) != 0) return false;  // e.g. a mount point, a sticky folder
  SyncFolder(dir_fd);
  return true;
}

// Creates the file `name` in `dir_fd` with its whole content, so that it appears complete or
// not at all. Gives false when the name exists after all (a dangling symbolic link, or a file
// made meanwhile).
bool CreateNew(const std::string& path, int dir_fd, const std::string& name,
               std::span<const std::uint8_t> bytes, const SaveSettings& settings,
               WriteClaims* claims) {
  TempFile temp(dir_fd);
  if (temp.Create(0666, settings.named_temporary) != 0) throw EFCreateError(path);
  temp.HoldAndClaim(claims);
  if (ReserveBeyondEnd(temp.fd(), 0, static_cast<off_t>(bytes.size())) != 0) throw EWriteError();
  if (WriteAll(temp.fd(), bytes, settings.write) != 0) throw EWriteError();
  const bool flush = !settings.new_file_flushed_later;
  if (flush && fsync(temp.fd()) != 0) throw EWriteError();
  const int error = temp.LinkAs(name);
  if (error == EEXIST) return false;
  if (IsOutOfSpace(error)) throw EWriteError(error);
  if (error != 0) throw EFCreateError(path, error);
  if (flush) SyncFolder(dir_fd);
  return true;
}

// Writes to a file that is not a regular one (a device, a pipe) at its current position.
void WriteStream(int fd, std::span<const std::uint8_t> bytes, const WriteFunction& write_fn) {
  if (WriteAll(fd, bytes, write_fn) != 0) throw EWriteError();
}

// Opens `name` in `dir_fd` for writing without creating or truncating it. Gives -1 with errno
// set when it cannot. A named pipe with no reader gives ENXIO unless `pipe` says to wait; with
// `cancel`, or in a job that stops on a signal (StopOnSignal), the wait looks for a reader every
// 20 ms and gives ECANCELED once `cancel` is set or the signal came.
// The descriptor is one of the saves' own (see save_descriptors.h).
int OpenExisting(int dir_fd, const std::string& name, int extra_flags, PipeWait pipe,
                 const std::atomic<bool>* cancel) {
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | extra_flags;
  int fd = OpenOwn([&] { return openat(dir_fd, name.c_str(), flags | O_NONBLOCK, 0666); });
  const bool stoppable = cancel != nullptr || StopOnSignal::Active();
  if (fd < 0 && errno == ENXIO && pipe == PipeWait::kWaitForReader && stoppable) {
    // A save that can be cancelled, or a job that stops on a signal: look for a reader every
    // fiftieth of a second, and give up once asked to stop.
    while (fd < 0 && errno == ENXIO) {
      if ((cancel != nullptr && cancel->load()) || StopOnSignal::Signal() != 0) {
        errno = ECANCELED;
        return -1;
      }
      poll(nullptr, 0, 20);
      fd = OpenOwn([&] { return openat(dir_fd, name.c_str(), flags | O_NONBLOCK, 0666); });
    }
  } else if (fd < 0 && errno == ENXIO && pipe == PipeWait::kWaitForReader) {
    // Waiting for a reader happens outside the list's lock: only a named pipe waits here.
    fd = OpenOwn(
        [&] {
          int opened;
          do {
            opened = openat(dir_fd, name.c_str(), flags, 0666);
          } while (opened < 0 && errno == EINTR);
          return opened;
        },
        /*locked=*/false);
  }
  if (fd >= 0) {
    // Writes wait for a slow reader as usual.
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

// A descriptor that reads the regular file `st` open as `fd`, or an invalid one when the file
// may not be read. Reopened through the descriptor, so it is the same file whatever its name.
UniqueFd ReopenForReading(int fd, const struct stat& st) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
  UniqueFd read_fd(open(proc_path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (read_fd.valid()) {
    struct stat again;
    if (fstat(read_fd.get(), &again) != 0 || !SameFile(again, st)) read_fd.Reset();
  }
  return read_fd;
}

// Writes to the existing file `st` open as `fd`, which `name` in `dir_fd` leads to. The
// caller holds the file and has claimed it. Gives true when a new file took its place (the
// old one is then no longer written to by anyone), false when it was written itself.
bool WriteExisting(const std::string& path, int dir_fd, const std::string& name, UniqueFd& fd,
                   const struct stat& st, std::span<const std::uint8_t> bytes,
                   const SaveSettings& settings, WriteClaims* claims,
                   std::unique_ptr<PendingReplacement>* later) {
  if (!S_ISREG(st.st_mode)) {
    WriteStream(fd.get(), bytes, settings.write);
    if (!fd.Close()) throw EWriteError();
    return false;
  }
  // A file with no write permission for anyone is read-only for root too.
  if ((st.st_mode & 0222) == 0) throw EFCreateError(path, EACCES);

  const int own = OwnWritingDescriptor(st, fd.get());
  if (own >= 0) {
    // Written through the descriptor the process was given, at its position, like output.
    fd.Reset();
    const off_t position = lseek(own, 0, SEEK_CUR);
    if (position < 0) throw EWriteError();
    const UniqueFd read_fd = ReopenForReading(own, st);
    WriteRegularInPlace(own, read_fd.get(), position, /*cut=*/false, bytes, settings);
    return false;
  }

  struct stat named;
  const bool name_is_file = fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISREG(named.st_mode) && SameFile(named, st);
  if (name_is_file && st.st_nlink == 1 &&
      ReplaceByRename(dir_fd, name, fd.get(), st, bytes, settings, claims, later)) {
    return true;
  }

  // In place. A file that may be written but not read keeps only its length on a failure.
  const UniqueFd read_fd = ReopenForReading(fd.get(), st);
  WriteRegularInPlace(fd.get(), read_fd.get(), 0, /*cut=*/true, bytes, settings);
  if (!fd.Close()) throw EWriteError();
  return false;
}

// The whole of a save.
void Save(const std::string& path, std::span<const std::uint8_t> bytes, PipeWait pipe,
          const SaveSettings& settings, WriteClaims* claims,
          std::unique_ptr<PendingReplacement>* later = nullptr) {
  // The folder part keeps its last "/" ("a/b" -> "a/", "/x" -> "/"); the name is what
  // follows. Opening the folder first lets the temporary names stay short, so every path that
  // open(2) accepts works, and keeps every step in the same folder.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // An empty name ("", "dir/") cannot be a file.
  if (name.empty()) throw EFCreateError(path, path.empty() ? ENOENT : EISDIR);
  // Opened as a folder and a name, a longer path would be written, but nothing could open it
  // again by its whole path (PATH_MAX, 4,096 bytes, counts the closing NUL).
  if (path.size() >= PATH_MAX) throw EFCreateError(path, ENAMETOOLONG);

  const UniqueFd dir_fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd.valid()) throw EFCreateError(path);

  const QuietWriteSignals quiet;
  for (;;) {
    UniqueFd fd = UniqueFd::Own(OpenExisting(dir_fd.get(), name, 0, pipe, settings.cancel));
    if (!fd.valid()) {
      if (errno != ENOENT) throw EFCreateError(path);
      if (CreateNew(path, dir_fd.get(), name, bytes, settings, claims)) return;
      // The name exists after all: a symbolic link to a file that does not exist yet, which
      // the kernel creates through the link as for a shell redirect, or a file made meanwhile.
      fd = UniqueFd::Own(OpenExisting(dir_fd.get(), name, O_CREAT, pipe, settings.cancel));
      if (!fd.valid()) throw EFCreateError(path);
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) throw EFCreateError(path);
    FileHold hold;
    if (!hold.Take(IdOf(st))) continue;  // another save of this file has ended: look again
    // Only regular files are claimed: a device such as /dev/null takes any number of writes.
    ClaimHold claim;
    if (S_ISREG(st.st_mode)) claim.Claim(claims, IdOf(st));
    else if (claims != nullptr) claims->CheckStream(IdOf(st));
    // The claim on the file stands whether or not it changes, unless a new file replaced it:
    // its inode may then be given to another new file, which must not look claimed. A
    // pending replacement keeps it until it is committed.
    if (!WriteExisting(path, dir_fd.get(), name, fd, st, bytes, settings, claims, later) ||
        (later != nullptr && *later != nullptr)) {
      claim.Keep();
    }
    // Withdrawn while the old file is still open, so that its inode cannot be given to a new
    // file of the job meanwhile; closed before the hold ends.
    claim.Release();
    fd.Reset();
    return;
  }
}

// write(2) within `limits`: a piece at a time, so that a cancel is seen between pieces; on a
// device or a pipe without blocking, waiting for room a tenth of a second at a time, so that a
// cancel is seen while it waits and a wait longer than the stall limit fails with ETIMEDOUT.
ssize_t WriteWithin(const WriteLimits& limits, int fd, const void* data, std::size_t size) {
  constexpr std::size_t kPiece = std::size_t{64} << 10;
  size = std::min(size, kPiece);
  struct stat st;
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (limits.cancel != nullptr && limits.cancel->load()) {
      errno = ECANCELED;
      return -1;
    }
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    if (limits.stall_limit.count() > 0 &&
        std::chrono::steady_clock::now() - start >= limits.stall_limit) {
      errno = ETIMEDOUT;
      return -1;
    }
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, 100);
  }
}

// write(2) for a job that stops on a signal (StopOnSignal): on a device or a pipe without
// blocking, waiting for room a tenth of a second at a time, and failing with ECANCELED once
// the job is asked to stop. A regular file is written as ever.
ssize_t WriteUntilStop(int fd, const void* data, std::size_t size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode)) return ::write(fd, data, size);
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    if (StopOnSignal::Signal() != 0) {
      errno = ECANCELED;
      return -1;
    }
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, 100);
  }
}

}  // namespace

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, PipeWait pipe,
               WriteClaims* claims, const WriteLimits& limits, Durability durability,
               std::unique_ptr<PendingReplacement>* later) {
  SaveSettings settings;
  settings.new_file_flushed_later = durability == Durability::kLaterForNewFiles;
  settings.cancel = limits.cancel;
  if (limits.stall_limit.count() > 0 || limits.cancel != nullptr) {
    settings.write = [&limits](int fd, const void* data, std::size_t size) {
      return WriteWithin(limits, fd, data, size);
    };
  } else if (StopOnSignal::Active()) {
    settings.write = WriteUntilStop;
  }
  Save(path, bytes, pipe, settings, claims, later);
}

void WriteFileWithSeams(const std::string& path, std::span<const std::uint8_t> bytes,
                        PipeWait pipe, const WriterSeams& seams, WriteClaims* claims) {
  SaveSettings settings;
  settings.write = seams.write;
  settings.named_temporary = seams.named_temporary;
  settings.memory_backup_limit = seams.memory_backup_limit;
  Save(path, bytes, pipe, settings, claims);
}

}  // namespace gratings
