#include "saving/undo_on_signal.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <mutex>
#include <semaphore>

#include "saving/signal_safe_io.h"

namespace gratings {

// The undo state of one save in progress. Saves on different threads run at the same time,
// each with a slot of its own; only the thread that took a slot changes it, with the undo
// signals blocked, and only that thread's signal handler undoes it, so the undo never races
// the save it undoes.
struct UndoSlot {
  std::atomic<pid_t> owner{0};     // the thread saving, 0 when the slot is free
  std::atomic<int> changing{0};    // the owner is changing `undo` (signals blocked)
  std::atomic<int> armed{0};       // `undo` describes something to undo
  std::atomic<int> undone{0};      // the owner's signal handler has undone it
  Undo undo;
};

namespace {

constexpr int kUndoSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::ptrdiff_t kUndoSlots = 64;  // saves in progress at once; more wait for a slot
// Constant-initialized, so that a program that never saves pays nothing for them at start.
constinit UndoSlot g_slots[kUndoSlots];
std::uint8_t g_undo_buffers[kUndoSlots][8192];  // for copying old bytes back from a file
std::counting_semaphore<kUndoSlots> g_free_slots(kUndoSlots);
constinit std::atomic<int> g_ending{0};  // a signal handler is ending the process
constinit std::atomic<int> g_stop_signal{0};  // the signal that asked for an orderly stop
constinit std::atomic<bool> g_stop_active{false};  // a StopOnSignal lives

// The handlers are installed while at least one save is in progress.
std::mutex g_handler_mutex;
int g_handler_users = 0;
bool g_handler_installed[std::size(kUndoSignals)] = {};
struct sigaction g_previous_action[std::size(kUndoSignals)] {};

// The handlers' atomics must never take a lock. Most processors promise that when the program
// is compiled; 32-bit ARM before v6 (Debian's armel) makes them lock-free through the kernel's
// compare-and-swap helper, which shows only when it runs. So a build where they could never be
// lock-free is refused, and the rest are checked before the first handler is installed.
static_assert(ATOMIC_INT_LOCK_FREE != 0 && ATOMIC_BOOL_LOCK_FREE != 0);

void RequireLockFreeAtomics() {
  if constexpr (std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                std::atomic<bool>::is_always_lock_free) {
    return;  // known when compiled; clang would otherwise ask libatomic at run time
  }
  static const bool lock_free = std::atomic<pid_t>{}.is_lock_free() &&
                                std::atomic<int>{}.is_lock_free() &&
                                std::atomic<bool>{}.is_lock_free();
  if (lock_free) return;
  static constexpr char kMessage[] =
      "gratings: this processor's atomic operations take locks, so a save could not be undone "
      "safely on a signal\n";
  static_cast<void>(write(STDERR_FILENO, kMessage, sizeof kMessage - 1));
  std::abort();
}

void RunUndo(UndoSlot& slot) {
  const Undo& undo = slot.undo;
  if (undo.temp_name[0] != '\0') unlinkat(undo.dir_fd, undo.temp_name, 0);
  if (undo.file_fd >= 0 && undo.old_size >= 0) {
    // The process is ending on a signal: each step is tried whatever the one before gave,
    // since putting back as much as can be put back is all that is left to do.
    static_cast<void>(CutTo(undo.file_fd, undo.old_size));
    if (undo.old_bytes != nullptr) {
      PwriteAll(undo.file_fd, undo.old_bytes, undo.old_bytes_size, undo.offset);
    } else if (undo.old_bytes_fd >= 0) {
      std::uint8_t* buffer = g_undo_buffers[&slot - g_slots];
      CopyBytes(undo.old_bytes_fd, 0, undo.file_fd, undo.offset, undo.old_bytes_size, buffer,
                sizeof g_undo_buffers[0]);
    }
    fsync(undo.file_fd);
  }
}

// Whether the thread `self` must still wait for `slot`'s owner before the process ends: the
// owner is changing its state, or has something to undo that it has not undone yet.
bool MustWaitFor(const UndoSlot& slot, pid_t self) {
  const pid_t owner = slot.owner.load();
  return owner != 0 && owner != self && (slot.changing || (slot.armed && !slot.undone));
}

void UndoAndDie(int sig) {
  const int saved_errno = errno;
  const pid_t self = gettid();
  for (UndoSlot& slot : g_slots) {
    if (slot.owner.load() != self) continue;
    if (slot.armed) RunUndo(slot);
    slot.undone = 1;
  }
  int ending = 0;
  if (!g_ending.compare_exchange_strong(ending, 1)) {
    // Another thread is ending the process and waits for this one's undo: stay here (the undo
    // signals are blocked in the handler) until the process ends.
    for (;;) pause();
  }
  // Every other thread that is saving undoes its own save in its handler; wait until each has,
  // or has left its save, for a few seconds at most.
  for (const UndoSlot& slot : g_slots) {
    const pid_t owner = slot.owner.load();
    if (owner != 0 && owner != self) syscall(SYS_tgkill, getpid(), owner, sig);
  }
  for (int waited = 0; waited < 5000; ++waited) {
    bool wait = false;
    for (const UndoSlot& slot : g_slots) {
      if (!MustWaitFor(slot, self)) continue;
      wait = true;
      // Again, for a save that took its slot after the first round (a thread that has the
      // signal pending or is already in its handler is not affected).
      syscall(SYS_tgkill, getpid(), slot.owner.load(), sig);
    }
    if (!wait) break;
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  // Handlers are installed only over the default action, which ends the process: take it.
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

// StopOnSignal's handler: the first signal is recorded, a second one ends the process.
void RecordOrUndoAndDie(int sig) {
  int none = 0;
  if (g_stop_signal.compare_exchange_strong(none, sig)) return;
  UndoAndDie(sig);
}

bool g_stop_installed[std::size(kUndoSignals)] = {};
struct sigaction g_stop_previous[std::size(kUndoSignals)] {};

// Blocks the undo signals in this thread for as long as it lives.
class HoldUndoSignals {
 public:
  HoldUndoSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kUndoSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  HoldUndoSignals(const HoldUndoSignals&) = delete;
  HoldUndoSignals& operator=(const HoldUndoSignals&) = delete;
  ~HoldUndoSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void InstallHandlers() {
  RequireLockFreeAtomics();
  struct sigaction action {};
  action.sa_handler = UndoAndDie;
  sigemptyset(&action.sa_mask);
  for (const int sig : kUndoSignals) sigaddset(&action.sa_mask, sig);
  for (std::size_t i = 0; i < std::size(kUndoSignals); ++i) {
    struct sigaction current {};
    sigaction(kUndoSignals[i], nullptr, &current);
    g_handler_installed[i] =
        (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL &&
        sigaction(kUndoSignals[i], &action, &g_previous_action[i]) == 0;
  }
}

void RestoreHandlers() {
  for (std::size_t i = 0; i < std::size(kUndoSignals); ++i) {
    if (g_handler_installed[i]) sigaction(kUndoSignals[i], &g_previous_action[i], nullptr);
    g_handler_installed[i] = false;
  }
}

}  // namespace

UndoGuard::UndoGuard() {
  {
    std::lock_guard lock(g_handler_mutex);
    if (g_handler_users++ == 0) InstallHandlers();
  }
  g_free_slots.acquire();
  const pid_t self = gettid();
  for (UndoSlot& slot : g_slots) {
    pid_t free = 0;
    if (slot.owner.compare_exchange_strong(free, self)) {
      slot_ = &slot;
      break;
    }
  }
}

UndoGuard::~UndoGuard() {
  {
    const HoldUndoSignals hold;
    Clear();
    slot_->owner.store(0);
  }
  g_free_slots.release();
  std::lock_guard lock(g_handler_mutex);
  if (--g_handler_users == 0) RestoreHandlers();
}

void UndoGuard::Update(const std::function<void(Undo&)>& change) {
  const HoldUndoSignals hold;
  slot_->changing = 1;
  if (g_ending.load() != 0) {
    // A signal handler is ending the process and may already have looked at this slot:
    // change nothing more, undo what is described already (the signal cannot reach this
    // thread's handler while it waits here), and wait for the end.
    if (slot_->armed) RunUndo(*slot_);
    slot_->undone = 1;
    slot_->changing = 0;
    for (;;) pause();
  }
  change(slot_->undo);
  slot_->armed = 1;
  slot_->changing = 0;
}

void UndoGuard::Disarm() {
  const HoldUndoSignals hold;
  Clear();
}

void UndoGuard::Clear() {
  slot_->changing = 1;
  slot_->armed = 0;
  slot_->undone = 0;
  slot_->undo = Undo{};
  slot_->changing = 0;
}

StopOnSignal::StopOnSignal() {
  RequireLockFreeAtomics();
  g_stop_signal = 0;
  g_stop_active = true;
  struct sigaction action {};
  action.sa_handler = RecordOrUndoAndDie;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int sig : kUndoSignals) sigaddset(&action.sa_mask, sig);
  for (std::size_t i = 0; i < std::size(kUndoSignals); ++i) {
    struct sigaction current {};
    sigaction(kUndoSignals[i], nullptr, &current);
    g_stop_installed[i] = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL &&
                          sigaction(kUndoSignals[i], &action, &g_stop_previous[i]) == 0;
  }
}

StopOnSignal::~StopOnSignal() {
  g_stop_active = false;
  for (std::size_t i = 0; i < std::size(kUndoSignals); ++i) {
    if (g_stop_installed[i]) sigaction(kUndoSignals[i], &g_stop_previous[i], nullptr);
    g_stop_installed[i] = false;
  }
}

int StopOnSignal::Signal() { return g_stop_signal.load(); }

bool StopOnSignal::Active() { return g_stop_active.load(); }

void StopOnSignal::EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // the signal was blocked or ignored after all
}

QuietWriteSignals::QuietWriteSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGPIPE);
  sigaddset(&set_, SIGXFSZ);
  sigpending(&pending_before_);
  pthread_sigmask(SIG_BLOCK, &set_, &previous_mask_);
}

QuietWriteSignals::~QuietWriteSignals() {
  sigset_t pending;
  sigpending(&pending);
  for (const int sig : {SIGPIPE, SIGXFSZ}) {
    if (sigismember(&pending, sig) && !sigismember(&pending_before_, sig) &&
        !sigismember(&previous_mask_, sig)) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      const timespec no_wait{0, 0};
      sigtimedwait(&one, nullptr, &no_wait);
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

}  // namespace gratings
