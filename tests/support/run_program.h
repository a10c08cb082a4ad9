// RunProgram: runs a command-line program to its end with its standard streams in files, for
// the end-to-end tests of gratings-render.
//
// Standard error, and standard output unless it goes to `stdout_file`, are written to scratch
// files named `scratch` + ".stdout" / ".stderr", read into the result and removed. With
// `input`, standard input is that text (through the scratch file `scratch` + ".stdin");
// otherwise it is the test's own. `folder`, when not empty, is the working folder.
// `stdout_file` names an existing file (or device, such as /dev/full) that standard output is
// written into without truncating; it is not read back. A program that cannot be started
// fails the test.
#ifndef GRATINGS_TESTS_SUPPORT_RUN_PROGRAM_H_
#define GRATINGS_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <optional>
#include <string>
#include <vector>

namespace gratings {

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct ProgramIo {
  std::string scratch = {};
  std::optional<std::string> input = {};
  std::string folder = {};
  std::string stdout_file = {};
};

// argv[0] is the program's path.
RunResult RunProgram(std::vector<std::string> argv, const ProgramIo& io);

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_RUN_PROGRAM_H_
