// A new file in a folder that nobody else sees until it is linked in, for a save that must
// never show a half-written file: unnamed (O_TMPFILE) where the file system allows, otherwise
// a named one with a random name (".gratings-XXXXXXXXXX.tmp") that the undo guard removes on
// SIGINT, SIGTERM and SIGHUP and the destructor removes on any other way out. The file is one
// of the saves' own descriptors (save_descriptors.h), held for its save and claimed for the
// caller (file_holds.h) before it gets its name.
#ifndef GRATINGS_SAVING_TEMP_FILE_H_
#define GRATINGS_SAVING_TEMP_FILE_H_

#include <sys/types.h>

#include <optional>
#include <string>

#include "saving/file_holds.h"
#include "saving/file_id.h"
#include "saving/save_descriptors.h"
#include "saving/undo_on_signal.h"

namespace gratings {

// A name of the form the named temporary files take.
std::string RandomTempName();

class TempFile {
 public:
  explicit TempFile(int dir_fd) : dir_fd_(dir_fd) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Gives 0 or the error of the creation.
  int Create(mode_t mode, bool named_only);

  int fd() const { return fd_.get(); }
  // Whether the file has a name yet (a named temporary file, or one linked in).
  bool Named() const { return !name_.empty(); }

  // Holds the new file for this save and claims it, before it gets a name (see FileHold and
  // WriteClaims). Throws what the claims throw.
  void HoldAndClaim(WriteClaims* claims);

  // Gives the file the name `name`, which must not exist. Gives 0, EEXIST when it does exist,
  // or another error.
  int LinkAs(const std::string& name);

  // Renames the file over `name`. Gives 0 or the error.
  int ReplaceWith(const std::string& name);

 private:
  // The undo guard, made when first needed: an unnamed file vanishes with the process by
  // itself, so a save that never names its temporary file installs no signal handler.
  UndoGuard& Guard();

  int LinkUnnamed(const std::string& name);

  // The file has its final name: nothing is to be removed, and its claim stands.
  void Forget();

  int dir_fd_;
  std::optional<UndoGuard> guard_;  // only once there is a name to remove
  // Declared before the descriptor, so that they are let go after it is closed.
  FileHold hold_;
  ClaimHold claim_;
  UniqueFd fd_;
  std::string name_;
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_TEMP_FILE_H_
