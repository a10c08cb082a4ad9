// gratings-render: renders one grating figure from the command line and writes its picture
// file. See render_command.h for the options' meaning and the exit status.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/render_command.h"
#include "runtime/exit_status.h"
#include "runtime/standard_streams.h"

int main(int argc, char* argv[]) {
  // A closed standard stream would otherwise be the number of the first file opened (a
  // manifest, a figure), and error lines would be written into it.
  if (!gratings::OpenMissingStandardStreams()) {
    return gratings::ExitCode(gratings::ExitStatus::kFailure);
  }
  // A closed pipe on standard output becomes a write error with its message, not a silent
  // death by signal.
  std::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
  // Every figure allocates and frees a picture and its file, under 1 MB each. Fixed thresholds
  // keep that memory in the process between figures: otherwise the allocator's adaptive
  // thresholds may hand it back to the kernel after each figure and fault it in again for
  // the next, which can make a set several times slower on some runs and not on others.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  // The arguments stay the bytes the shell passed: file names and texts are never decoded.
  const std::vector<std::string> arguments(argv, argv + argc);
  return gratings::ExitCode(gratings::RunRenderCommand(arguments, stdout, stderr));
}
