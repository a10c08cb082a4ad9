/*
 * Starts a child process with its standard streams redirected to files, waits for it to end, then
 * collects its exit status and what it wrote. Because the output goes to files and not pipes, a
 * child that prints a lot cannot block on a full pipe while the parent sits in waitpid.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_files.h"

extern char** environ;

namespace gratings {

RunResult RunProgram(std::vector<std::string> argv, const ProgramIo& io) {
  std::vector<char*> args;
  // These pointers refer to the strings in the by-value argv, which must stay unchanged until the
  // spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  const std::string in_path = io.scratch + ".stdin";
  const std::string out_path = io.stdout_file.empty() ? io.scratch + ".stdout" : io.stdout_file;
  const std::string err_path = io.scratch + ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added, so the child resolves later relative paths in
  // this folder while the parent resolves them in its own. With a folder set, the scratch path
  // must be absolute.
  if (!io.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, io.folder.c_str());
  if (io.input) {
    EXPECT_TRUE(WriteWholeFile(in_path, *io.input));
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   io.stdout_file.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  RunResult run;
  if (spawned == 0) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  } else {
    ADD_FAILURE() << "cannot run " << args[0];
  }
  if (io.stdout_file.empty()) {
    run.out = ReadWholeFile(out_path).value_or("");
    unlink(out_path.c_str());
  }
  run.err = ReadWholeFile(err_path).value_or("");
  unlink(err_path.c_str());
  if (io.input) unlink(in_path.c_str());
  return run;
}

}  // namespace gratings
