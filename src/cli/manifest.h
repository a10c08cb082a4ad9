// Manifest: the CSV record of a stimulus set, one row per figure, in figure order:
//   index,pattern,inset-low,inset-high,surround-low,surround-high,inset-period,
//   surround-period,radius,background,file,status,sha256
// The nine parameter cells are the figure's texts (as given, or the number a range produced);
// `status` is "ok" or the figure's error text; `sha256` is the digest of the bytes written,
// empty when nothing was written. Cells are quoted as RFC 4180 asks when they hold a comma,
// a double quote, a line break or a leading or trailing space.
//
// ManifestWriter opens (or creates) the file when constructed, without changing it, so that the
// caller can check what it is (Id()) before Start() empties it and writes the header. A
// manifest that is a regular file is locked (flock(2), exclusive) for as long as it is open:
// a second set given the same manifest while the first runs is refused with ManifestError,
// and the first set's record and files stay as that set leaves them. A file
// with no write bit at all is refused (EFCreateError), for root too, as the file writer
// refuses it. Given a stream instead of a name (--manifest -: standard output), it writes the
// rows at the stream's position and never empties or cuts it. A pipe or a device (given by
// name, or a pipe or terminal as the stream) is written without blocking: while the set is
// asked to stop (StopOnSignal), a row it has no room for fails (ECANCELED) at once, or half
// a second after its first byte was taken. Then each
// row is written as soon as it is given, so that the file is a valid CSV of the figures
// finished so far at every moment, however the set ends: a row that cannot be stored whole (a
// full disk) is cut off again, so every row is complete or absent. Errors: EFCreateError when
// the file cannot be opened or created; ManifestError, naming the file and the reason, when
// the header, a row or the final flush cannot be stored, or when the manifest (a file given by
// name) was removed while the set ran (a row or the final flush would then be lost with it).
#ifndef GRATINGS_CLI_MANIFEST_H_
#define GRATINGS_CLI_MANIFEST_H_

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/figure_set.h"
#include "runtime/errors.h"
#include "saving/file_id.h"

namespace gratings {

struct ManifestRow {
  const SetFigure* figure = nullptr;
  std::string file;
  std::string status;   // "ok" or the error text
  std::string sha256;   // empty when nothing was written
};

std::string CsvCell(std::string_view text);
std::string ManifestHeaderLine();
std::string ManifestLine(const ManifestRow& row);

class ManifestError : public Exception {
 public:
  using Exception::Exception;
};

class ManifestWriter {
 public:
  explicit ManifestWriter(const std::string& file_name);
  // Writes to the descriptor of `stream` (a duplicate of it); `name` names it in messages.
  ManifestWriter(std::FILE* stream, const std::string& name);
  FileId Id() const { return id_; }
  void Start();
  ~ManifestWriter();
  ManifestWriter(const ManifestWriter&) = delete;
  ManifestWriter& operator=(const ManifestWriter&) = delete;

  void Write(const ManifestRow& row);
  // Flushes the file to disk and closes it.
  void Close();

 private:
  void WriteLine(const std::string& line);
  // Throws ManifestError when the file has no name any more (removed, or its folder removed).
  void CheckStillNamed() const;
  [[noreturn]] void Fail(int error) const;
  [[noreturn]] void Refuse(int error);  // closes the file and throws EFCreateError
  std::string name_;
  int fd_ = -1;
  FileId id_;
  bool regular_ = false;
  off_t size_ = 0;  // of the rows stored whole, in a regular file
  std::uint64_t rows_ = 0;         // rows written
  std::uint64_t first_index_ = 0;  // the index of the first row's figure
};

}  // namespace gratings

#endif  // GRATINGS_CLI_MANIFEST_H_
