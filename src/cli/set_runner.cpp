#include "cli/set_runner.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/errors.h"

namespace gratings {

namespace {

// The state the drawing threads share. Every thread runs Work(): it takes the next figure from
// the cursor, draws it, stores the outcome, and then, unless another thread is already doing
// so, passes on every outcome that is next in figure order. No thread waits for another to
// hand it work or to collect its outcome, so a set keeps every processor busy with drawing.
class Runner {
 public:
  Runner(FigureSet::Cursor cursor, std::size_t window, const RenderSetFigure& render,
         const FinishSetFigure& finish, const StopSet& stop)
      : cursor_(std::move(cursor)), window_(window), render_(render), finish_(finish),
        stop_(stop) {}

  // Runs figures until there are none left or the set stops. Memory running out outside a
  // figure's own drawing (taking a figure, storing its outcome) stops the set like a failing
  // `finish`, rather than ending the process from a thread.
  void Work() {
    try {
      WorkOn();
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      stopping_ = true;
      room_.notify_all();
    }
  }

  // The exception that stopped the set, if any.
  std::exception_ptr Error() const { return error_; }
  std::uint64_t Finished() const { return finished_; }

 private:
  void WorkOn() {
    for (;;) {
      SetFigure figure;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] {
          return stopping_ || draining_ || !more_ || taken_ - finished_ < window_;
        });
        if (stopping_ || draining_ || !more_) return;
        if (stop_ && stop_()) {
          draining_ = true;
          room_.notify_all();
          return;
        }
        more_ = cursor_.Next(figure);
        if (!more_) return;
        if (taken_ == 0) next_ = figure.index;
        ++taken_;
      }
      FigureOutcome outcome;
      try {
        outcome = render_(figure);
      } catch (const std::exception& e) {
        outcome.write_error = MessageOf(e);
      }
      std::unique_lock lock(mutex_);
      const std::uint64_t index = figure.index;
      done_.emplace(index, std::pair(std::move(figure), std::move(outcome)));
      if (finishing_) continue;  // that thread passes this outcome on when its turn comes
      finishing_ = true;
      while (!stopping_ && done_.contains(next_)) {
        auto node = done_.extract(next_);
        lock.unlock();
        try {
          if (!finish_(node.mapped().first, node.mapped().second)) {
            lock.lock();
            draining_ = true;
            room_.notify_all();
            lock.unlock();
          }
        } catch (...) {
          lock.lock();
          error_ = std::current_exception();
          stopping_ = true;
          break;
        }
        lock.lock();
        ++next_;
        ++finished_;
        room_.notify_all();
      }
      finishing_ = false;
      if (stopping_) {
        room_.notify_all();
        return;
      }
    }
  }

  FigureSet::Cursor cursor_;
  const std::size_t window_;
  const RenderSetFigure& render_;
  const FinishSetFigure& finish_;
  const StopSet& stop_;

  std::mutex mutex_;
  std::condition_variable room_;  // fewer figures are in flight, or the set is stopping
  bool more_ = true;              // the cursor may have more figures
  bool stopping_ = false;         // a finish threw: take no more figures
  bool draining_ = false;         // a finish said stop: take no more, pass on those taken
  bool finishing_ = false;        // a thread is passing outcomes on
  std::size_t taken_ = 0;         // figures taken from the cursor
  std::size_t finished_ = 0;      // outcomes passed on
  std::uint64_t next_ = 0;        // index of the next outcome to pass on
  std::map<std::uint64_t, std::pair<SetFigure, FigureOutcome>> done_;
  std::exception_ptr error_;
};

}  // namespace

std::uint64_t RunSet(FigureSet::Cursor cursor, unsigned jobs, const RenderSetFigure& render,
                     const FinishSetFigure& finish, const StopSet& stop,
                     const FewerThreads& fewer_threads) {
  if (jobs == 0) jobs = 1;
  Runner runner(std::move(cursor), kFiguresInFlightPerJob * jobs, render, finish, stop);
  {
    // The calling thread is one of the `jobs` drawing threads.
    std::vector<std::jthread> helpers;
    helpers.reserve(jobs - 1);
    try {
      for (unsigned i = 1; i < jobs; ++i) helpers.emplace_back([&runner] { runner.Work(); });
    } catch (const std::system_error&) {
      // The system has no more threads to give: the set goes on with those it has.
      if (fewer_threads) fewer_threads(static_cast<unsigned>(helpers.size()) + 1);
    }
    runner.Work();
  }  // joins the helpers
  if (runner.Error()) std::rethrow_exception(runner.Error());
  return runner.Finished();
}

}  // namespace gratings
