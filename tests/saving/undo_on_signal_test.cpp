// The undo on SIGINT, SIGTERM and SIGHUP, in child processes that a signal really ends.
#include "saving/undo_on_signal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <barrier>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "support/test_files.h"

namespace gratings {
namespace {

// Runs `child` in a forked process; gives its wait status.
int InChild(const std::function<void()>& child) {
  // The signal must end a process other than the test runner. The child leaves through _exit, so
  // it never returns into the remaining tests or runs the exit handlers it inherited.
  const pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A process that catches the signal and then exits with some code doesn't count: WIFSIGNALED holds
// only when the signal itself ended it.
bool EndedBy(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

void NameTemporary(Undo& undo, int dir_fd, const char* name) {
  undo.dir_fd = dir_fd;
  // The size bound cuts a name that is too long and keeps the terminating zero.
  std::snprintf(undo.temp_name, sizeof undo.temp_name, "%s", name);
}

TEST(UndoOnSignal, ATemporaryNameIsRemovedAndTheSignalStillEndsTheProcess) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder.Full(".tmp-1"), "partial"));
    const int status = InChild([&] {
      const int dir_fd = open(folder.Path().c_str(), O_PATH | O_DIRECTORY);
      UndoGuard guard;
      guard.Update([&](Undo& undo) { NameTemporary(undo, dir_fd, ".tmp-1"); });
      // raise delivers to this thread while the guard is still alive. Were the signal swallowed,
      // InChild would go on to _exit(0) and EndedBy would fail.
      raise(sig);
    });
    EXPECT_TRUE(EndedBy(status, sig)) << strsignal(sig) << ": status " << status;
    EXPECT_EQ(NamesInFolder(folder.Path()), std::set<std::string>{}) << strsignal(sig);
  }
}

// A file written in place gets its old bytes and size back, from memory or from a file.
TEST(UndoOnSignal, AFileWrittenInPlaceIsPutBack) {
  const std::string old = "the old content, 32 bytes long!!";
  for (const bool from_file : {false, true}) {
    TempFolder folder;
    const std::string target = folder.Full("target");
    ASSERT_TRUE(WriteWholeFile(target, old));
    // The backup holds only the 24 bytes from offset 8 on, so its byte 0 belongs at byte 8 of the
    // target.
    ASSERT_TRUE(WriteWholeFile(folder.Full("backup"), old.substr(8)));
    const int status = InChild([&] {
      const int fd = open(target.c_str(), O_RDWR);
      const int backup_fd = open(folder.Full("backup").c_str(), O_RDONLY);
      UndoGuard guard;
      guard.Update([&](Undo& undo) {
        undo.file_fd = fd;
        undo.offset = 8;
        undo.old_size = static_cast<off_t>(old.size());
        undo.old_bytes_size = old.size() - 8;
        if (from_file) {
          undo.old_bytes_fd = backup_fd;
        } else {
          // This is a pointer into `old`, which has to stay alive and unchanged for as long as the
          // undo may run.
          undo.old_bytes = reinterpret_cast<const std::uint8_t*>(old.data() + 8);
        }
      });
      const std::string longer = "a new and much longer content that replaces the old one";
      // 55 bytes written at offset 8 make the file 63 bytes long. Getting the old file back
      // therefore takes both steps: rewriting bytes 8 to 31 and cutting the size to 32.
      static_cast<void>(pwrite(fd, longer.data(), longer.size(), 8));
      raise(SIGTERM);
    });
    EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
    EXPECT_EQ(ReadWholeFile(target), old) << (from_file ? "from a file" : "from memory");
  }
}

TEST(UndoOnSignal, NothingIsUndoneOnceDisarmedOrWhenTheProgramHandlesTheSignal) {
  TempFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder.Full("kept"), "final"));
  int status = InChild([&] {
    const int dir_fd = open(folder.Path().c_str(), O_PATH | O_DIRECTORY);
    UndoGuard guard;
    guard.Update([&](Undo& undo) { NameTemporary(undo, dir_fd, "kept"); });
    // The undo still names "kept" at this point, so only the disarming can save the file from
    // removal.
    guard.Disarm();
    raise(SIGTERM);
  });
  EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
  EXPECT_TRUE(ReadWholeFile(folder.Full("kept")).has_value());

  // The program's own handler stays: it decides what SIGTERM does.
  status = InChild([&] {
    // Set before the guard is built, so that the guard finds a handler already in place. Exit code
    // 42 tells this handler's run apart from a death by the signal.
    signal(SIGTERM, [](int) { _exit(42); });
    const int dir_fd = open(folder.Path().c_str(), O_PATH | O_DIRECTORY);
    UndoGuard guard;
    guard.Update([&](Undo& undo) { NameTemporary(undo, dir_fd, "kept"); });
    raise(SIGTERM);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << status;
  EXPECT_TRUE(ReadWholeFile(folder.Full("kept")).has_value());
}

// The thread the signal reaches has every other saving thread undo its own save first.
TEST(UndoOnSignal, EverySavingThreadUndoesItsOwnSave) {
  TempFolder folder;
  for (const char* name : {".tmp-a", ".tmp-b", ".tmp-c"}) {
    ASSERT_TRUE(WriteWholeFile(folder.Full(name), "partial"));
  }
  const int status = InChild([&] {
    const int dir_fd = open(folder.Path().c_str(), O_PATH | O_DIRECTORY);
    // Four parties: the three savers and the child's main thread. Nobody passes until every guard
    // has its undo recorded, so the signal can't arrive before a saver is ready.
    std::barrier ready(4);
    pthread_t first{};
    std::vector<std::thread> savers;
    for (const char* name : {".tmp-a", ".tmp-b", ".tmp-c"}) {
      // `name` is captured by value because the loop variable changes while the threads start;
      // what is captured by reference lives on, as the main thread never leaves this function.
      savers.emplace_back([&, name] {
        UndoGuard guard;
        guard.Update([&](Undo& undo) { NameTemporary(undo, dir_fd, name); });
        ready.arrive_and_wait();
        // pause returns whenever a handler has run, so the loop keeps the thread, and its guard,
        // from ending. The files can then vanish only through the signal's undo, not through a
        // destructor.
        for (;;) pause();
      });
    }
    first = savers.front().native_handle();
    ready.arrive_and_wait();
    // Aimed at one saver instead of the whole process, so it is known which thread has to get the
    // other two to undo theirs.
    pthread_kill(first, SIGTERM);
    for (;;) pause();
  });
  EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
  EXPECT_EQ(NamesInFolder(folder.Path()), std::set<std::string>{});
}

TEST(UndoOnSignal, TheHandlersAreInstalledOnlyWhileAGuardLives) {
  struct sigaction before {};
  sigaction(SIGHUP, nullptr, &before);
  // The comparison at the end means something only if SIGHUP starts out at its default action.
  ASSERT_EQ(before.sa_handler, SIG_DFL);
  {
    UndoGuard first;
    {
      // The inner guard comes and goes while the first lives; its end must not take the handlers
      // away.
      UndoGuard second;
    }
    struct sigaction during {};
    sigaction(SIGHUP, nullptr, &during);
    EXPECT_NE(during.sa_handler, SIG_DFL);
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
}

// A reader that went away makes a write fail with EPIPE, and the process goes on.
TEST(QuietWriteSignals, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
  const int status = InChild([] {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) _exit(10);
    // With the only read end closed, the write below has no reader and would normally raise
    // SIGPIPE.
    close(pipe_fds[0]);
    {
      const QuietWriteSignals quiet;
      if (write(pipe_fds[1], "x", 1) != -1 || errno != EPIPE) _exit(11);
    }
    // Checked after the guard is gone: a SIGPIPE left pending could still strike later. The exit
    // codes 10, 11 and 12 tell which step failed.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) _exit(12);
    _exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace gratings
