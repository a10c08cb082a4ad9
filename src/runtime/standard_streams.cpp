#include "runtime/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace gratings {

namespace {
bool g_closed_at_start[3] = {};
}  // namespace

bool WasClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && g_closed_at_start[fd]; }

bool OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken, which is this one: the lower ones are open by now.
    const int opened = open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
    g_closed_at_start[fd] = true;
  }
  return true;
}

}  // namespace gratings
