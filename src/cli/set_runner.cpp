#include "cli/set_runner.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <exception>
#include <new>
#include <optional>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/errors.h"

namespace gratings {

namespace {

// A drawing thread on a stack mapped here and unmapped as soon as the thread is joined. The C
// library keeps the stacks of its own threads for later ones, so a thread that stopped for
// want of memory would not give its address space back; this one does.
class StackThread {
 public:
  StackThread() = default;
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;
  ~StackThread() { Join(); }

  // Starts body(arg); false, with nothing started, when the system refuses the stack or the
  // thread.
  bool Start(void* (*body)(void*), void* arg) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t size = std::size_t{8} << 20;  // the usual default
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur >= (std::size_t{1} << 20) && limit.rlim_cur <= (std::size_t{64} << 20)) {
      size = static_cast<std::size_t>(limit.rlim_cur);
    }
    size = (size + page - 1) / page * page;
    void* const base = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return false;
    mprotect(base, page, PROT_NONE);  // a guard below the stack
    pthread_attr_t attributes;
    bool started = pthread_attr_init(&attributes) == 0;
    if (started) {
      started = pthread_attr_setstack(&attributes, static_cast<char*>(base) + page, size) == 0 &&
                pthread_create(&thread_, &attributes, body, arg) == 0;
      pthread_attr_destroy(&attributes);
    }
    if (!started) {
      munmap(base, size + page);
      return false;
    }
    base_ = base;
    length_ = size + page;
    joinable_ = true;
    return true;
  }

  // Waits for the thread to end and unmaps its stack. Of several calls, the first does it and
  // the others return at once.
  void Join() {
    if (!joinable_.exchange(false)) return;
    pthread_join(thread_, nullptr);
    munmap(base_, length_);
  }

 private:
  pthread_t thread_{};
  void* base_ = nullptr;
  std::size_t length_ = 0;
  std::atomic<bool> joinable_{false};
};

// The state the drawing threads share. Every thread runs Work(): it takes the next figure from
// the cursor, draws it, stores the outcome, and then, unless another thread is already doing
// so, passes on every outcome that is next in figure order. No thread waits for another to
// hand it work or to collect its outcome, so a set keeps every processor busy with drawing.
class Runner {
 public:
  // Sets aside the room for `window` outcomes and `threads` figures given back (this may
  // throw, before anything is done).
  Runner(FigureSet::Cursor cursor, std::size_t window, unsigned threads,
         const RenderSetFigure& render, const FinishSetFigure& finish, const StopSet& stop)
      : cursor_(std::move(cursor)), window_(window), render_(render), finish_(finish),
        stop_(stop), slots_(window), helpers_(std::make_unique<StackThread[]>(threads)) {
    again_.reserve(threads);
    to_join_.reserve(threads);
  }

  // The helper threads, 1 to threads - 1 (the calling thread is 0).
  StackThread& Helper(unsigned self) { return helpers_[self]; }

  // Runs figures until there are none left or the set stops. An exception from the runner's
  // own work (memory running out while taking a figure) stops the set in order, rather than
  // ending the process from a thread.
  void Work(unsigned self) {
    self_ = self;
    try {
      WorkOn();
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      draining_ = true;
      --drawing_;
    }
    std::lock_guard lock(mutex_);
    room_.notify_all();
  }

  // A thread is about to draw (counted before it starts, so that none is missed when memory
  // first runs out), or did not start after all.
  void Count() {
    std::lock_guard lock(mutex_);
    ++drawing_;
  }
  void Uncount() {
    std::lock_guard lock(mutex_);
    --drawing_;
  }

  // The first exception that stopped the set, if any.
  std::exception_ptr Error() const { return error_; }
  std::uint64_t Finished() const { return finished_; }
  // How many threads stopped drawing because memory ran out.
  unsigned Retired() const { return retired_; }

 private:
  // Takes the figure to draw next: one given back by a thread that stopped, else the cursor's
  // next. False when there is none to take: the thread is then no longer counted as drawing
  // (in the same step, so that no figure is given back to a thread about to end).
  bool Take(SetFigure& figure) {
    std::unique_lock lock(mutex_);
    // Threads that stopped give their stacks back.
    while (!to_join_.empty()) {
      const unsigned stopped = to_join_.back();
      to_join_.pop_back();
      lock.unlock();
      helpers_[stopped].Join();
      lock.lock();
    }
    room_.wait(lock, [&] {
      return !again_.empty() || draining_ || !more_ || taken_ - finished_ < window_;
    });
    if (!again_.empty()) {
      figure = std::move(again_.back());
      again_.pop_back();
      return true;
    }
    if (draining_ || !more_ || (stop_ && stop_())) {
      draining_ = draining_ || more_;
      --drawing_;
      room_.notify_all();
      return false;
    }
    more_ = cursor_.Next(figure);
    if (!more_) {
      --drawing_;
      return false;
    }
    if (taken_ == 0) next_ = figure.index;
    ++taken_;
    return true;
  }

  // Draws figures until there is none to take or memory runs out for this thread.
  void WorkOn() {
    for (;;) {
      SetFigure figure;
      if (!Take(figure)) return;
      FigureOutcome outcome;
      try {
        outcome = render_(figure);
      } catch (const std::bad_alloc& e) {
        outcome.out_of_memory = true;
        try {
          outcome.write_error = MessageOf(e);
        } catch (const std::bad_alloc&) {
          outcome.write_error.emplace();  // no memory to say more: the finisher names it
        }
      } catch (const std::exception& e) {
        outcome.write_error = MessageOf(e);
      }
      std::unique_lock lock(mutex_);
      if (outcome.out_of_memory && drawing_ > 1) {
        // Too many threads for the memory there is: this one stops, and another draws the
        // figure again (one is still drawing: it takes the figure before it ends).
        --drawing_;
        again_.push_back(std::move(figure));  // within the room set aside
        if (self_ != 0) to_join_.push_back(self_);
        ++retired_;
        room_.notify_all();
        return;
      }
      slots_[figure.index % window_].emplace(std::move(figure), std::move(outcome));
      if (finishing_) continue;  // that thread passes this outcome on when its turn comes
      finishing_ = true;
      for (;;) {
        std::optional<std::pair<SetFigure, FigureOutcome>>& slot = slots_[next_ % window_];
        if (!slot || slot->first.index != next_) break;
        std::pair<SetFigure, FigureOutcome> done = std::move(*slot);
        slot.reset();
        lock.unlock();
        bool go_on = true;
        std::exception_ptr thrown;
        try {
          go_on = finish_(done.first, done.second);
        } catch (...) {
          thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !error_) error_ = thrown;
        if (!go_on || thrown) draining_ = true;
        ++next_;
        ++finished_;
        room_.notify_all();
      }
      finishing_ = false;
    }
  }

  FigureSet::Cursor cursor_;
  const std::size_t window_;
  const RenderSetFigure& render_;
  const FinishSetFigure& finish_;
  const StopSet& stop_;

  std::mutex mutex_;
  std::condition_variable room_;  // fewer figures are in flight, one was given back, or the
                                  // set is stopping
  bool more_ = true;              // the cursor may have more figures
  bool draining_ = false;         // take no more from the cursor, pass on those taken
  bool finishing_ = false;        // a thread is passing outcomes on
  unsigned drawing_ = 0;          // threads in Work()
  unsigned retired_ = 0;          // threads that stopped for want of memory
  std::size_t taken_ = 0;         // figures taken from the cursor
  std::size_t finished_ = 0;      // outcomes passed on
  std::uint64_t next_ = 0;        // index of the next outcome to pass on
  // The outcomes waiting to be passed on, at their index modulo the window: the figures in
  // flight are never more than the window, so no two share a slot.
  std::vector<std::optional<std::pair<SetFigure, FigureOutcome>>> slots_;
  std::vector<SetFigure> again_;  // figures given back by threads that stopped
  std::unique_ptr<StackThread[]> helpers_;
  std::vector<unsigned> to_join_;  // helpers that stopped, to be joined
  std::exception_ptr error_;
  static thread_local unsigned self_;  // this thread's number
};

thread_local unsigned Runner::self_ = 0;

void* RunHelper(void* job) {
  const auto* const helper = static_cast<const std::pair<Runner*, unsigned>*>(job);
  helper->first->Work(helper->second);
  return nullptr;
}

}  // namespace

std::uint64_t RunSet(FigureSet::Cursor cursor, unsigned jobs, const RenderSetFigure& render,
                     const FinishSetFigure& finish, const StopSet& stop,
                     const FewerThreads& fewer_threads) {
  if (jobs == 0) jobs = 1;
  Runner runner(std::move(cursor), kFiguresInFlightPerJob * jobs, jobs, render, finish, stop);
  // The calling thread is one of the `jobs` drawing threads.
  std::vector<std::pair<Runner*, unsigned>> jobs_of_helpers;
  jobs_of_helpers.reserve(jobs);
  unsigned started = 1;
  runner.Count();
  for (; started < jobs; ++started) {
    jobs_of_helpers.emplace_back(&runner, started);
    runner.Count();
    if (!runner.Helper(started).Start(RunHelper, &jobs_of_helpers.back())) {
      runner.Uncount();
      // The system has no more threads (or memory for their stacks) to give: the set goes on
      // with those it has.
      if (fewer_threads) fewer_threads(started, false);
      break;
    }
  }
  runner.Work(0);
  for (unsigned i = 1; i < started; ++i) runner.Helper(i).Join();
  if (runner.Retired() > 0 && fewer_threads) fewer_threads(started - runner.Retired(), true);
  if (runner.Error()) std::rethrow_exception(runner.Error());
  return runner.Finished();
}

}  // namespace gratings
