/*
 * Creates a temporary file through a folder descriptor and later gives it its final name, either
 * refusing or replacing an existing file. Create comes first, as the other steps work on its
 * descriptor. An empty `name_` means there is no temporary name to remove; a set one is also
 * recorded in the undo guard, so that the destructor and the signal handler remove the same name.
 * Success in naming ends both duties, while a failure leaves them in force.
 */
#include "saving/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#include "runtime/errors.h"

namespace gratings {

std::string RandomTempName() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 rng(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (getpid() << 16) ^
      (static_cast<unsigned>(gettid()) << 8)));
  // `sizeof kChars` is 37 with the closing NUL, so the indexes run from 0 to 35. The whole name
  // has 10 + 10 + 4 = 24 characters, which fits the 32 bytes of `Undo::temp_name`.
  std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
  std::string name = ".gratings-";
  for (int i = 0; i < 10; ++i) name += kChars[pick(rng)];
  return name + ".tmp";
}

TempFile::~TempFile() {
  fd_.Reset();
  if (!name_.empty()) {
    unlinkat(dir_fd_, name_.c_str(), 0);
    // Disarmed only after the unlink, so a signal arriving in between still finds the name to
    // remove.
    guard_->Disarm();
  }
}

int TempFile::Create(mode_t mode, bool named_only) {
  if (!named_only) {
    fd_ = UniqueFd::Own(
        OpenOwn([&] { return openat(dir_fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }));
    if (fd_.valid()) return 0;
    // Kernels and file systems without unnamed files say so in different ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTempName();
    int error = 0;
    // Creating the file and recording its name happen with the undo signals blocked; otherwise a
    // signal between the two would leave the file behind.
    Guard().Update([&](Undo& undo) {
      fd_ = UniqueFd::Own(OpenOwn([&] {
        return openat(dir_fd_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
      }));
      error = fd_.valid() ? 0 : errno;
      if (fd_.valid()) {
        undo.dir_fd = dir_fd_;
        std::snprintf(undo.temp_name, sizeof undo.temp_name, "%s", name.c_str());
      }
    });
    if (fd_.valid()) {
      name_ = name;
      return 0;
    }
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

void TempFile::HoldAndClaim(WriteClaims* claims) {
  struct stat st;
  // The identity comes from the descriptor, so this works while the file has no name.
  if (fstat(fd_.get(), &st) != 0) throw EWriteError();
  while (!hold_.Take(IdOf(st))) {
  }
  claim_.Claim(claims, IdOf(st));
}

int TempFile::LinkAs(const std::string& name) {
  if (name_.empty()) {
    const int error = LinkUnnamed(name);
    // `name_` stays empty here, so the destructor does not unlink the final name.
    if (error == 0) claim_.Keep();
    return error;
  }
  if (renameat2(dir_fd_, name_.c_str(), dir_fd_, name.c_str(), RENAME_NOREPLACE) == 0) {
    Forget();
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // No RENAME_NOREPLACE here: a hard link also refuses an existing name.
  if (linkat(dir_fd_, name_.c_str(), dir_fd_, name.c_str(), 0) == 0) {
    // Until Forget, a signal removes only the temporary name; the final one, already linked,
    // stays.
    unlinkat(dir_fd_, name_.c_str(), 0);
    Forget();
    return 0;
  }
  if (errno != EPERM) return errno;
  // Nor hard links: a plain rename, which would replace a file created meanwhile.
  if (renameat(dir_fd_, name_.c_str(), dir_fd_, name.c_str()) != 0) return errno;
  Forget();
  return 0;
}

// A link cannot replace an existing name, so an unnamed file goes through a random one. If the
// rename then fails, `name_` is still set and the destructor unlinks it.
int TempFile::ReplaceWith(const std::string& name) {
  if (name_.empty()) {
    // An unnamed file needs a name of its own first; it lives only until the rename.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      const std::string temp = RandomTempName();
      Guard().Update([&](Undo& undo) {
        error = LinkUnnamed(temp);
        if (error == 0) {
          undo.dir_fd = dir_fd_;
          std::snprintf(undo.temp_name, sizeof undo.temp_name, "%s", temp.c_str());
          name_ = temp;
        }
      });
    }
    if (error != 0) return error;
  }
  if (renameat(dir_fd_, name_.c_str(), dir_fd_, name.c_str()) != 0) return errno;
  Forget();
  return 0;
}

UndoGuard& TempFile::Guard() {
  if (!guard_) guard_.emplace();
  return *guard_;
}

int TempFile::LinkUnnamed(const std::string& name) {
  const std::string proc_path = "/proc/self/fd/" + std::to_string(fd_.get());
  // The /proc entry is a symbolic link, and AT_SYMLINK_FOLLOW makes the new name refer to the open
  // file behind it.
  if (linkat(AT_FDCWD, proc_path.c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  if (errno != ENOENT) return errno;
  // No /proc: linking by descriptor needs a privilege, but try.
  if (linkat(fd_.get(), "", dir_fd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

void TempFile::Forget() {
  name_.clear();
  claim_.Keep();
  if (guard_) guard_->Disarm();
}

}  // namespace gratings
