#include "cli/set_runner.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace gratings {

namespace {

struct Shared {
  std::mutex mutex;
  std::condition_variable work_ready;  // a figure was queued, or the set is closing
  std::condition_variable work_done;   // an outcome was stored
  std::deque<SetFigure> queue;
  std::map<std::uint64_t, std::pair<SetFigure, FigureOutcome>> done;
  bool closing = false;
};

void Work(Shared& shared, const RenderSetFigure& render) {
  for (;;) {
    SetFigure figure;
    {
      std::unique_lock lock(shared.mutex);
      shared.work_ready.wait(lock, [&] { return shared.closing || !shared.queue.empty(); });
      if (shared.queue.empty()) return;
      figure = std::move(shared.queue.front());
      shared.queue.pop_front();
    }
    FigureOutcome outcome;
    try {
      outcome = render(figure);
    } catch (const std::exception& e) {
      outcome.write_error = e.what();
    }
    {
      std::lock_guard lock(shared.mutex);
      const std::uint64_t index = figure.index;
      shared.done.emplace(index, std::pair(std::move(figure), std::move(outcome)));
    }
    shared.work_done.notify_one();
  }
}

}  // namespace

void RunSet(FigureSet::Cursor cursor, unsigned jobs, const RenderSetFigure& render,
            const FinishSetFigure& finish) {
  if (jobs == 0) jobs = 1;
  const std::size_t window = 2 * static_cast<std::size_t>(jobs);
  Shared shared;
  std::vector<std::thread> workers;
  // Closes the queue and joins the workers on every way out, an exception included.
  struct Joiner {
    Shared& shared;
    std::vector<std::thread>& workers;
    ~Joiner() {
      {
        std::lock_guard lock(shared.mutex);
        shared.closing = true;
        shared.queue.clear();
      }
      shared.work_ready.notify_all();
      for (std::thread& t : workers) t.join();
    }
  } joiner{shared, workers};
  for (unsigned i = 0; i < jobs; ++i) workers.emplace_back(Work, std::ref(shared), std::cref(render));

  std::size_t in_flight = 0;
  std::uint64_t next = 0;  // index of the next figure to finish; 0 until the first is taken
  bool more = true;
  for (;;) {
    while (more && in_flight < window) {
      SetFigure figure;
      more = cursor.Next(figure);
      if (!more) break;
      if (next == 0) next = figure.index;
      {
        std::lock_guard lock(shared.mutex);
        shared.queue.push_back(std::move(figure));
      }
      shared.work_ready.notify_one();
      ++in_flight;
    }
    if (in_flight == 0) return;
    std::pair<SetFigure, FigureOutcome> result;
    {
      std::unique_lock lock(shared.mutex);
      shared.work_done.wait(lock, [&] { return shared.done.contains(next); });
      auto node = shared.done.extract(next);
      result = std::move(node.mapped());
    }
    --in_flight;
    ++next;
    finish(result.first, result.second);
  }
}

}  // namespace gratings
