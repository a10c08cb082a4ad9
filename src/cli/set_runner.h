// RunSet: draws the figures of a stimulus set on `jobs` threads and hands each one's outcome
// on in figure order.
//
// `render` runs on `jobs` threads (at least one; the calling thread is one of them), once per
// figure; it must not touch shared state. `finish` runs once per figure, in increasing index
// order, as soon as the figure and all before it are done, so results are reported (and rows
// written) while the set is still being drawn. It runs on whichever of the threads completed
// the figure that let it run, never on two threads at once, and each call happens before the
// next one and before RunSet returns, so `finish` may keep its own state without a lock.
//
// Memory stays bounded whatever the set's size: a figure is taken from the cursor only while
// fewer than kFiguresInFlightPerJob x jobs figures are in flight (being drawn, or done but
// waiting for an earlier one). At most `jobs` of them hold a picture; the others are outcomes
// of a few short strings, and the slack lets the threads run on past a figure that is slow.
//
// `finish` gives true to go on. False stops the set in order: no more figures are taken, and
// every figure taken already is still drawn and passed to `finish` in order (its result is
// then ignored); RunSet gives the number of figures passed on.
//
// `stop` (when given) is asked before each figure is taken: true stops the set in order, as a
// `finish` giving false does.
//
// Threads the system refuses to start (too many, no memory for their stacks) are done
// without: the set runs on the threads it has, the calling thread at least, and
// `fewer_threads` (when given) is told once how many run, before the first figure.
//
// Memory running out while a figure is drawn (the outcome says out_of_memory) is taken as too
// many threads for the memory there is: while more than one thread draws, the thread that
// met it stops drawing and its figure is drawn again by one of the others, so the set goes
// on with fewer threads rather than fewer figures; `fewer_threads` is told of it once, after
// the last figure. With one thread left, the figure keeps its error.
//
// An exception from `render` becomes the outcome's error. An exception from `finish`, or from
// the runner's own work (memory running out while it takes a figure), stops the set in order
// as a `finish` giving false does: no more figures are taken, and every figure taken already
// is still drawn and passed to `finish` in order, so that each file made is accounted for
// (later exceptions from `finish` are dropped). The first exception is then rethrown on the
// calling thread. The outcomes waiting to be passed on are kept in room set aside before the
// first figure, so that storing one needs no memory.
#ifndef GRATINGS_CLI_SET_RUNNER_H_
#define GRATINGS_CLI_SET_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/figure_set.h"
#include "saving/file_writer.h"

namespace gratings {

struct FigureOutcome {
  std::string file;
  std::optional<std::string> draw_error;   // drawing stopped with this message
  std::optional<std::string> write_error;  // the file could not be written
  std::string sha256;  // of the bytes written, when a manifest is kept; empty when none were
  std::string note;    // what is under the name of a failed figure that it did not write
  bool written = false;  // the figure's bytes were written (a partial picture, too)
  bool sine_uncertain = false;  // RenderedFigure::sine_uncertain: said in a line, not an error
  bool out_of_memory = false;  // drawing or writing failed for want of memory
  // The figure's file replaces an earlier one once the set has flushed it (see
  // PendingReplacement); until then the earlier file is under the name.
  std::shared_ptr<PendingReplacement> pending = nullptr;
  bool Ok() const { return !draw_error && !write_error; }
};

inline constexpr std::size_t kFiguresInFlightPerJob = 16;

using RenderSetFigure = std::function<FigureOutcome(const SetFigure&)>;
// Given each figure and outcome to keep (move from them): the runner is done with them.
using FinishSetFigure = std::function<bool(SetFigure&, FigureOutcome&)>;
using StopSet = std::function<bool()>;
// How many threads run, and whether it is memory that took the others (else the system
// refused to start them).
using FewerThreads = std::function<void(unsigned running, bool for_memory)>;

std::uint64_t RunSet(FigureSet::Cursor cursor, unsigned jobs, const RenderSetFigure& render,
                     const FinishSetFigure& finish, const StopSet& stop = {},
                     const FewerThreads& fewer_threads = {});

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_RUNNER_H_
