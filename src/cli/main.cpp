// gratings-render: renders one grating figure from the command line and writes its picture
// file. See render_command.h for the options' meaning and the exit status.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/render_command.h"

int main(int argc, char* argv[]) {
  // A closed pipe on standard output becomes a write error with its message, not a silent
  // death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  // The arguments stay the bytes the shell passed: file names and texts are never decoded.
  const std::vector<std::string> arguments(argv, argv + argc);
  return gratings::RunRenderCommand(arguments, stdout, stderr);
}
