// The descriptors of the saves in progress (OpenOwn notes them, UniqueFd::Own closes and
// forgets them), which the writer tells apart from descriptors the process was given; and a
// descriptor that closes itself.
#ifndef GRATINGS_SAVING_SAVE_DESCRIPTORS_H_
#define GRATINGS_SAVING_SAVE_DESCRIPTORS_H_

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace gratings {

// The descriptors that saves in progress have open on the files they write (the file named,
// or a temporary file that will take its name). OwnWritingDescriptor passes over them: they
// are another thread's save, not a descriptor the process was given to write to. A descriptor
// is added as it is opened and removed as it is closed, both under the lock, so a look at the
// list never sees one of them as a stranger.
std::mutex& OwnDescriptorsMutex();
// With OwnDescriptorsMutex() held:
bool IsOwnDescriptor(int fd);
void AddOwnDescriptor(int fd);
void RemoveOwnDescriptor(int fd);

// Opens with `open_call` (which gives a descriptor or -1) and notes the descriptor as a save's
// own. errno is that of the open. `locked` says whether the open happens under the list's
// lock; an open that may wait long (for a pipe's reader) does not.
template <typename OpenCall>
int OpenOwn(OpenCall open_call, bool locked = true) {
  std::unique_lock lock(OwnDescriptorsMutex(), std::defer_lock);
  if (locked) lock.lock();
  const int fd = open_call();
  if (fd >= 0) {
    const int error = errno;
    if (!locked) lock.lock();
    AddOwnDescriptor(fd);
    errno = error;
  }
  return fd;
}

// Closes a descriptor when it goes out of scope. One made with Own() is one of the saves' own
// descriptors and leaves that list as it is closed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  static UniqueFd Own(int fd) {
    UniqueFd own(fd);
    own.own_ = fd >= 0;
    return own;
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_), own_(other.own_) { other.fd_ = -1; }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
      own_ = other.own_;
    }
    return *this;
  }
  ~UniqueFd() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset(int fd = -1) {
    Close();
    fd_ = fd;
  }
  // Closes the descriptor and tells whether closing reported an error.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return true;
    if (!own_) return close(fd) == 0;
    own_ = false;
    const std::lock_guard lock(OwnDescriptorsMutex());
    RemoveOwnDescriptor(fd);
    return close(fd) == 0;
  }

 private:
  int fd_ = -1;
  bool own_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_SAVE_DESCRIPTORS_H_
