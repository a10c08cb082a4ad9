#include "cli/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/errors.h"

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
}

ManifestWriter::ManifestWriter(std::FILE* stream, const std::string& name) : name_(name) {
  fd_ = fcntl(fileno(stream), F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) throw EFCreateError(name);
  struct stat st;
  if (fstat(fd_, &st) != 0) Refuse(errno);
  id_ = IdOf(st);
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

void ManifestWriter::Write(const ManifestRow& row) { WriteLine(ManifestLine(row)); }

void ManifestWriter::WriteLine(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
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
  const int fd = fd_;
  fd_ = -1;
  // A pipe or a terminal cannot be flushed to disk; only a failing close is an error then.
  const bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int error = errno;
  if (close(fd) != 0) Fail(errno);
  if (!synced) Fail(error);
}

}  // namespace gratings
