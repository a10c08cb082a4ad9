// LiteralDrawFigure: the figure's loops executed as written, one canvas call per pixel or line
// and the levels computed afresh at every position, as the reference that DrawFigure must equal
// (raster and error). Slow by design.
//
// It skips only positions outside the picture at which nothing can happen: in the plaid inset,
// when the inset period is not 0 and 2r^2 < 2^31 (so no wrapped square sum can turn negative),
// the positions outside the picture are not visited. Every other position of every loop is
// executed. Throws std::length_error if a loop would run more than `max_positions` positions,
// which means the reference cannot settle that input.
//
// Test support: linked by the figure's tests and the benchmark, never by the programs.
#ifndef GRATINGS_FIGURE_TESTING_LITERAL_FIGURE_H_
#define GRATINGS_FIGURE_TESTING_LITERAL_FIGURE_H_

#include <cstdint>

#include "figure/canvas.h"
#include "figure/figure_params.h"

namespace gratings {

void LiteralDrawFigure(TCanvas& canvas, const TFigureParams& params,
                       std::int64_t max_positions = 200'000'000);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_TESTING_LITERAL_FIGURE_H_
