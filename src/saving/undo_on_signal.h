// What a save does about signals, as a unit of its own because it is process-wide state.
//
// UndoGuard: while a save is in progress, SIGINT, SIGTERM and SIGHUP (when their action is the
// default, ending the process) first undo what the save has done so far, then end the process
// as they would have: a temporary file's name is removed from its folder, a file written in
// place gets its old bytes and size back. Each save holds a guard (one of 64 slots; more saves
// wait for a slot) and describes its state with Update(), which the handler never sees half
// done. Saves on several threads run at once: the thread a signal reaches undoes its own save
// and has every other saving thread undo its own before the process ends. Signals the program
// ignores or handles itself are left alone; the handlers are installed while at least one
// guard lives and the previous actions are put back after the last.
//
// StopOnSignal: for a job that must stop in order rather than end at once (a stimulus set,
// whose record must list every file it made). While it lives, the first SIGINT, SIGTERM or
// SIGHUP (each only where its action is the default) ends nothing: it is recorded, Signal()
// gives it, and saves in progress go on to their end; the job takes no more work, finishes
// what it holds and calls EndBySignal(), which ends the process as the signal would have. A
// second such signal ends the process at once, as under UndoGuard: every save in progress is
// undone first. Create it before any save starts; one at a time. While it lives (Active()),
// a save that waits on a pipe or a device (for a reader to open a named pipe, for room to
// write) gives up once a signal is recorded (see file_writer.h), so that the job can stop
// however long the other side would keep it waiting.
//
// QuietWriteSignals: while it lives, SIGPIPE (a reader that went away) and SIGXFSZ (the file
// size limit) do not end the process on this thread's writes: the write fails with EPIPE or
// EFBIG and is reported. Such signals raised meanwhile are discarded; others stay pending.
#ifndef GRATINGS_SAVING_UNDO_ON_SIGNAL_H_
#define GRATINGS_SAVING_UNDO_ON_SIGNAL_H_

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace gratings {

// What to undo. Read by the signal handler, so plain data only.
struct Undo {
  int dir_fd = -1;
  char temp_name[32] = {};
  int file_fd = -1;
  const std::uint8_t* old_bytes = nullptr;  // the old content from `offset` in memory,
  int old_bytes_fd = -1;                    // or in this file, or neither
  std::size_t old_bytes_size = 0;
  off_t offset = 0;
  off_t old_size = -1;  // the size to cut the file back to, or -1
};

struct UndoSlot;

class UndoGuard {
 public:
  UndoGuard();
  UndoGuard(const UndoGuard&) = delete;
  UndoGuard& operator=(const UndoGuard&) = delete;
  ~UndoGuard();

  // Changes the state with the signals held back, and arms the guard.
  void Update(const std::function<void(Undo&)>& change);
  // Nothing is to be undone any more.
  void Disarm();

 private:
  void Clear();
  UndoSlot* slot_ = nullptr;
};

class StopOnSignal {
 public:
  StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;
  ~StopOnSignal();

  // The signal that asked the job to stop, or 0.
  static int Signal();
  // Whether a StopOnSignal lives.
  static bool Active();
  // Ends the process by `sig` at its default action.
  [[noreturn]] static void EndBySignal(int sig);
};

class QuietWriteSignals {
 public:
  QuietWriteSignals();
  QuietWriteSignals(const QuietWriteSignals&) = delete;
  QuietWriteSignals& operator=(const QuietWriteSignals&) = delete;
  ~QuietWriteSignals();

 private:
  sigset_t set_;
  sigset_t pending_before_;
  sigset_t previous_mask_;
};

}  // namespace gratings

#endif  // GRATINGS_SAVING_UNDO_ON_SIGNAL_H_
