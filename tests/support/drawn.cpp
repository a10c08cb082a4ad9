/*
 * Binds the generic DrawWith helper to DrawFigure, the window's own painter.
 */
#include "support/drawn.h"

#include "figure/draw_figure.h"

namespace gratings {

Drawn DrawnFigure(const TFigureParams& p) { return DrawWith(DrawFigure, p); }

}  // namespace gratings
