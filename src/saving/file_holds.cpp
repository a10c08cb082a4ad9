/*
 * Saves on different threads share one mutex-guarded set of busy files; erasing an entry wakes
 * those waiting for it.
 */
#include "saving/file_holds.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace gratings {

namespace {

std::mutex g_busy_mutex;
std::condition_variable g_busy_freed;
std::set<FileId> g_busy_files;

}  // namespace

bool FileHold::Take(const FileId& id) {
  std::unique_lock lock(g_busy_mutex);
  if (g_busy_files.insert(id).second) {
    held_ = id;
    return true;
  }
  // One condition serves every file, so a wake-up for another file's release goes back to waiting.
  g_busy_freed.wait(lock, [&] { return !g_busy_files.contains(id); });
  return false;
}

void FileHold::Release() {
  if (!held_) return;
  {
    std::lock_guard lock(g_busy_mutex);
    g_busy_files.erase(*held_);
  }
  held_.reset();
  g_busy_freed.notify_all();
}

}  // namespace gratings
