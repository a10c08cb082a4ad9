/*
 * One mutex guards one map from file identity to holder: Reserve enters the manifest and the
 * inputs, and a figure's Claims adds or drops entries under its index.
 */
#include "cli/set_files.h"

#include <sys/stat.h>

namespace gratings {

void SetFiles::Reserve(const FileId& id, std::uint64_t holder) {
  std::lock_guard lock(mutex_);
  holders_.emplace(id, holder);
}

void SetFiles::Claims::Claim(const FileId& id) {
  std::lock_guard lock(files_.mutex_);
  const auto [at, added] = files_.holders_.emplace(id, index_);
  // The same figure may claim its file again; figure 3 claiming a file that figure 2 holds gets
  // SameFileError(2).
  if (!added && at->second != index_) throw SameFileError(at->second);
}

void SetFiles::Claims::Unclaim(const FileId& id) {
  std::lock_guard lock(files_.mutex_);
  const auto at = files_.holders_.find(id);
  // Another holder's entry stays, so undoing a refused claim frees nothing.
  if (at != files_.holders_.end() && at->second == index_) files_.holders_.erase(at);
}

void SetFiles::Claims::CheckStream(const FileId& id) {
  std::lock_guard lock(files_.mutex_);
  const auto at = files_.holders_.find(id);
  if (at == files_.holders_.end()) return;
  const std::uint64_t holder = at->second;
  // Figure indices pass: several figures may write to one pipe or device.
  if (holder == kManifestHolder || holder == kParameterFileHolder || holder == kFromFileHolder) {
    throw SameFileError(holder);
  }
}

bool SetFiles::HasEarlierFile(const std::string& name) {
  struct stat st;
  // lstat sees a link itself, so a dangling one counts too.
  if (lstat(name.c_str(), &st) != 0) return false;
  std::lock_guard lock(mutex_);
  // The set's inputs were there before it; its figures' files and its manifest are its own.
  const auto at = holders_.find(IdOf(st));
  return at == holders_.end() || at->second == kParameterFileHolder ||
         at->second == kFromFileHolder;
}

}  // namespace gratings
