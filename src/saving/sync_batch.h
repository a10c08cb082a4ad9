// SyncBatch: makes many files durable with one flush per file system instead of two per file
// (the file and its folder), for a job that writes files by the thousand (a stimulus set)
// with Durability::kLaterForNewFiles.
//
// Add(path) notes the file system a file just written lives on (the kernel resolves `path`
// again; its folder, or the file itself, is opened once per file system and kept open). A
// path that leads to a device, a pipe or a socket is not noted: there is nothing to flush.
// Flush() asks each noted file system to write everything it holds to stable storage
// (syncfs(2): data, the new names and the folders made) and waits; it gives 0, or the first
// error a file system reported (EIO: something written since the last flush may be lost).
// A file system that could not be opened is flushed with sync(2), which reports nothing.
// The file systems stay noted for the next flush.
//
// Add may be called from several threads at once; Flush from one at a time.
#ifndef GRATINGS_SAVING_SYNC_BATCH_H_
#define GRATINGS_SAVING_SYNC_BATCH_H_

#include <sys/types.h>

#include <map>
#include <mutex>
#include <string>

namespace gratings {

class SyncBatch {
 public:
  SyncBatch() = default;
  SyncBatch(const SyncBatch&) = delete;
  SyncBatch& operator=(const SyncBatch&) = delete;
  ~SyncBatch();

  void Add(const std::string& path);
  int Flush();

 private:
  std::mutex mutex_;
  std::map<dev_t, int> file_systems_;  // a descriptor on each, or -1
  bool pending_ = false;               // something was added since the last flush
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_SYNC_BATCH_H_
