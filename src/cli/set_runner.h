// RunSet: draws the figures of a stimulus set on worker threads and hands each one's outcome
// back in figure order.
//
// `render` runs on `jobs` worker threads (at least one), once per figure; it must not touch
// shared state. `finish` runs on the calling thread, once per figure, in increasing index
// order, as soon as the figure and all before it are done, so results are reported (and rows
// written) while the set is still being drawn.
//
// Memory stays bounded whatever the set's size: figures are taken from the cursor only while
// fewer than 2 x jobs are in flight (queued, being drawn, or done but waiting for an earlier
// one), so that many figures and outcomes exist at any time.
//
// An exception from `render` becomes the outcome's error; an exception from `finish` stops the
// set: the workers finish the figure they hold, are joined, and the exception is rethrown.
#ifndef GRATINGS_CLI_SET_RUNNER_H_
#define GRATINGS_CLI_SET_RUNNER_H_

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
  bool Ok() const { return !draw_error && !write_error; }
};

using RenderSetFigure = std::function<FigureOutcome(const SetFigure&)>;
using FinishSetFigure = std::function<void(const SetFigure&, const FigureOutcome&)>;

void RunSet(FigureSet::Cursor cursor, unsigned jobs, const RenderSetFigure& render,
            const FinishSetFigure& finish);

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_RUNNER_H_
