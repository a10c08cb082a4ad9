/*
 * Keeps one process-wide set of descriptor numbers, leaving locking to callers so one lock can
 * span several steps.
 */
#include "saving/save_descriptors.h"

#include <set>

namespace gratings {

namespace {

std::set<int>& Descriptors() {
  // Built on first use, so even another file's static initialiser finds it ready.
  static std::set<int> descriptors;
  return descriptors;
}

}  // namespace

std::mutex& OwnDescriptorsMutex() {
  static std::mutex mutex;
  return mutex;
}

bool IsOwnDescriptor(int fd) { return Descriptors().contains(fd); }
void AddOwnDescriptor(int fd) { Descriptors().insert(fd); }
void RemoveOwnDescriptor(int fd) { Descriptors().erase(fd); }

}  // namespace gratings
