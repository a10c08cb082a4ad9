// One save of a file at a time, and the claims a caller makes on the files written.
//
// FileHold holds a file (device and inode) for one save, so that two saves of one file in this
// process never overlap, whatever names they reach it by. ClaimHold is a claim on a file made
// for one save through the caller's WriteClaims, withdrawn when the save leaves the file
// unwritten after all (a temporary file that was dropped).
#ifndef GRATINGS_SAVING_FILE_HOLDS_H_
#define GRATINGS_SAVING_FILE_HOLDS_H_

#include <sys/stat.h>

#include <optional>

#include "saving/file_id.h"

namespace gratings {

class FileHold {
 public:
  FileHold() = default;
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;
  ~FileHold() { Release(); }

  // Takes the file and gives true when no other save holds it. Otherwise waits until the save
  // that holds it has ended and gives false without taking it: the caller has to look its
  // name up again, since that save may have put another file in its place.
  bool Take(const FileId& id);
  void Release();

 private:
  std::optional<FileId> held_;
};

// A claim on a file made for one save (see WriteClaims), withdrawn when the save leaves the
// file unwritten after all (a temporary file that was dropped).
class ClaimHold {
 public:
  ClaimHold() = default;
  ClaimHold(const ClaimHold&) = delete;
  ClaimHold& operator=(const ClaimHold&) = delete;
  ~ClaimHold() {
    if (claims_ != nullptr && !kept_) claims_->Unclaim(id_);
  }
  // Claims `id`; throws what the claims throw when they refuse it.
  void Claim(WriteClaims* claims, const FileId& id) {
    if (claims == nullptr) return;
    claims->Claim(id);
    claims_ = claims;
    id_ = id;
  }
  void Keep() { kept_ = true; }
  // Withdraws the claim now unless it is kept (as the destructor would).
  void Release() {
    if (claims_ != nullptr && !kept_) claims_->Unclaim(id_);
    claims_ = nullptr;
  }

 private:
  WriteClaims* claims_ = nullptr;
  FileId id_{};
  bool kept_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_FILE_HOLDS_H_
