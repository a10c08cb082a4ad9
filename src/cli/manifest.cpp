#include "cli/manifest.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/errors.h"
#include "saving/undo_on_signal.h"

namespace gratings {

std::string CsvCell(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string cell = "\"";
  for (const char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + '"';
}

// Lines are built by appending, cell after cell.
std::string ManifestHeaderLine() {
  std::string line = "index";
  for (const Parameter& key : kParameters) (line += ',') += key.key;
  return line + ",file,status,sha256\n";
}

std::string ManifestLine(const ManifestRow& row) {
  std::string line = std::to_string(row.figure->index);
  for (const SweepValue& value : row.figure->values) (line += ',') += CsvCell(value.text);
  for (const std::string* cell : {&row.file, &row.status, &row.sha256}) {
    (line += ',') += CsvCell(*cell);
  }
  return line + "\n";
}

ManifestWriter::ManifestWriter(const std::string& file_name) : name_(file_name) {
  fd_ = open(file_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) throw EFCreateError(file_name);
  struct stat st;
  if (fstat(fd_, &st) != 0) Refuse(errno);
  id_ = IdOf(st);
  regular_ = S_ISREG(st.st_mode);
  // A file with no write permission for anyone is read-only for root too.
  if (regular_ && (st.st_mode & 0222) == 0) Refuse(EACCES);
  // One set at a time writes a manifest: a second one would empty the first's record and
  // rewrite its figures under it. The lock ends with the process, however it ends.
  if (regular_ && flock(fd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd_);
    fd_ = -1;
    throw ManifestError("the manifest " + file_name + " is being written by another set; wait "
                        "for it to end, or give this set another manifest");
  }
  // A pipe or a device is written without blocking, so that a reader that stops reading
  // cannot keep a stopping set waiting (WriteLine).
  if (!regular_) {
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
}

ManifestWriter::ManifestWriter(std::FILE* stream, const std::string& name) : name_(name) {
  fd_ = fcntl(fileno(stream), F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) throw EFCreateError(name);
  struct stat st;
  if (fstat(fd_, &st) != 0) Refuse(errno);
  id_ = IdOf(st);
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // A pipe or a terminal is opened again, as a description of the manifest's own that is
    // written without blocking (the stream's own may be shared with other processes). A
    // socket cannot be opened so and is written as the stream is.
    const std::string again = "/proc/self/fd/" + std::to_string(fd_);
    const int own = open(again.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    struct stat own_st;
    if (own >= 0 && fstat(own, &own_st) == 0 && IdOf(own_st) == id_) {
      close(fd_);
      fd_ = own;
    } else if (own >= 0) {
      close(own);
    }
  }
}

void ManifestWriter::Refuse(int error) {
  close(fd_);
  fd_ = -1;
  throw EFCreateError(name_, error);
}

void ManifestWriter::Start() {
  if (regular_ && ftruncate(fd_, 0) != 0) Fail(errno);
  WriteLine(ManifestHeaderLine());
}

void ManifestWriter::Fail(int error) const {
  throw ManifestError("the manifest " + name_ + " cannot be written (" + std::strerror(error) +
                      ")");
}

ManifestWriter::~ManifestWriter() {
  if (fd_ >= 0) close(fd_);
}

void ManifestWriter::Write(const ManifestRow& row) {
  CheckStillNamed();
  WriteLine(ManifestLine(row));
  if (rows_++ == 0) first_index_ = row.figure->index;
}

void ManifestWriter::CheckStillNamed() const {
  struct stat st;
  if (!regular_ || fstat(fd_, &st) != 0 || st.st_nlink != 0) return;
  std::string lost = "the manifest " + name_ + " was removed while the set ran";
  if (rows_ > 0) {
    lost += rows_ == 1 ? "; the row of figure " + std::to_string(first_index_) + " went with it"
                       : "; the rows of figures " + std::to_string(first_index_) + " to " +
                             std::to_string(first_index_ + rows_ - 1) + " went with it";
  }
  throw ManifestError(lost);
}

void ManifestWriter::WriteLine(const std::string& line) {
  // A file size limit or a reader that went away fails the write (EFBIG, EPIPE) instead of
  // ending the process in the middle of a row.
  const QuietWriteSignals quiet;
  std::size_t done = 0;
  int waits_after_stop = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A pipe or a device without room: wait for it, unless the set is asked to stop, when
      // a row not begun is given up at once and one begun after half a second more.
      if (StopOnSignal::Signal() != 0 && (done == 0 || ++waits_after_stop > 5)) {
        Fail(ECANCELED);
      }
      pollfd room{fd_, POLLOUT, 0};
      poll(&room, 1, 100);
      continue;
    }
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      // A part of the row may be stored: cut it off again, so that no row is half there.
      if (regular_ && done > 0 && ftruncate(fd_, size_) == 0) lseek(fd_, size_, SEEK_SET);
      Fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  size_ += static_cast<off_t>(line.size());
}

void ManifestWriter::Close() {
  CheckStillNamed();
  const int fd = fd_;
  fd_ = -1;
  // A pipe or a terminal cannot be flushed to disk; only a failing close is an error then.
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int error = errno;
  if (close(fd) != 0) Fail(errno);
  if (!synced) Fail(error);
}

}  // namespace gratings
