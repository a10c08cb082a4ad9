// SetFiles: the files a stimulus set has written, and those it must not write (its manifest,
// its parameter file, the --from file), by what the kernel knows them as (device and inode), so that no file is
// written twice whatever names reach it: "a/../x.bmp" and "b/../x.bmp", a link to a folder,
// a figure named like the manifest.
//
// Each figure writes through Claims(index), which the file writer asks before any byte of a
// file changes and before a new file gets its name (see WriteClaims). A file the set holds
// already is refused with SameFileError, naming who holds it: another figure, the manifest or
// the parameter file. The record grows by one entry per file written (some 50 bytes), far
// less than the file itself takes on disk.
//
// HasEarlierFile is for a figure that failed: whether something this set did not write (a
// file of any kind and any owner, a link, one of its inputs) is under its name, so that the error can say the
// folder still shows it. Nothing is ever removed: a set deletes no file it did not make.
//
// All of it may be called from several threads at once.
#ifndef GRATINGS_CLI_SET_FILES_H_
#define GRATINGS_CLI_SET_FILES_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "runtime/errors.h"
#include "saving/file_id.h"

namespace gratings {

// Who holds a file of the set: a figure's index (from 1), or one of these.
inline constexpr std::uint64_t kManifestHolder = 0;
inline constexpr std::uint64_t kParameterFileHolder = UINT64_MAX;
inline constexpr std::uint64_t kFromFileHolder = UINT64_MAX - 1;

// A figure would write a file that the set holds already.
class SameFileError : public Exception {
 public:
  explicit SameFileError(std::uint64_t holder)
      : Exception("the file is written already"), holder_(holder) {}
  std::uint64_t Holder() const { return holder_; }

 private:
  std::uint64_t holder_;
};

class SetFiles {
 public:
  // Notes a file that figures must not write (the manifest, the parameter file, the --from
  // file).
  void Reserve(const FileId& id, std::uint64_t holder);

  class Claims : public WriteClaims {
   public:
    Claims(SetFiles& files, std::uint64_t index) : files_(files), index_(index) {}
    void Claim(const FileId& id) override;
    void Unclaim(const FileId& id) override;
    // Refuses the pipe or device that the manifest (or an input) is, so that no figure is
    // written into its stream; any other is taken.
    void CheckStream(const FileId& id) override;

   private:
    SetFiles& files_;
    std::uint64_t index_;
  };
  Claims For(std::uint64_t index) { return Claims(*this, index); }

  bool HasEarlierFile(const std::string& name);

 private:
  std::mutex mutex_;
  std::map<FileId, std::uint64_t> holders_;
};

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_FILES_H_
