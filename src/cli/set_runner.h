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
// `fewer_threads` (when given) is told once how many run.
//
// An exception from `render` becomes the outcome's error; an exception from `finish` stops the
// set at once: no more figures are taken, the threads finish the figure they hold and are
// joined, and the exception is rethrown on the calling thread.
#ifndef GRATINGS_CLI_SET_RUNNER_H_
#define GRATINGS_CLI_SET_RUNNER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cli/figure_set.h"

namespace gratings {

struct FigureOutcome {
  std::string file;
  std::optional<std::string> draw_error;   // drawing stopped with this message
  std::optional<std::string> write_error;  // the file could not be written
  std::string sha256;  // of the bytes written, when a manifest is kept; empty when none were
  std::string note;    // what is under the name of a failed figure that it did not write
  bool written = false;  // the figure's bytes were written (a partial picture, too)
  bool sine_uncertain = false;  // RenderedFigure::sine_uncertain: said in a line, not an error
  bool Ok() const { return !draw_error && !write_error; }
};

inline constexpr std::size_t kFiguresInFlightPerJob = 16;

using RenderSetFigure = std::function<FigureOutcome(const SetFigure&)>;
using FinishSetFigure = std::function<bool(const SetFigure&, const FigureOutcome&)>;
using StopSet = std::function<bool()>;
using FewerThreads = std::function<void(unsigned running)>;

std::uint64_t RunSet(FigureSet::Cursor cursor, unsigned jobs, const RenderSetFigure& render,
                     const FinishSetFigure& finish, const StopSet& stop = {},
                     const FewerThreads& fewer_threads = {});

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_RUNNER_H_
