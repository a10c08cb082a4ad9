// DrawFigure: paints one grating figure onto a canvas's picture.
//
// Fills the picture with the background grey, paints the surround grating over the whole
// picture, then the inset grating inside the disk of radius params.Radius centred on
// (250, 250), with the exact 32-bit wrap-around and x87 extended-precision arithmetic of the
// figure (see draw_figure.cpp). The result for every input equals that of the literal
// per-position loops, while taking a bounded time whatever the radius.
//
// A figure drawn to the end paints every pixel, so the result does not depend on what the
// raster held before.
//
// Throws EInvalidOp or EZeroDivide (runtime/errors.h) when a period of 0 or the square root
// of a negative wrapped value stops the drawing part-way; what was painted until then stays
// in the raster. The caller's x87 control and status words are restored on return or throw.
// The canvas's brush is left in an unspecified state; its pen is not used.
//
// DrawGreyFigure paints the same figure at one byte a pixel (grey_raster.h): every byte is the
// blue byte of the colour DrawFigure paints there, which for a figure whose levels all lie in
// 0 to 255 is the grey level; the same error stops it at the same point. It writes a third of
// the bytes, so it is the quicker way to a grey figure.
//
// PaintsOnlyGrey: whether every pixel of the figure is a grey (red = green = blue), which is
// so when its five levels (inset and surround low and high, background) all lie in 0 to 255:
// every level a figure paints lies between the low and high level of its grating (a line
// level rounds a value between them; a plaid's level is the sum of two truncated halves of
// such values) or is the background, and a level from 0 to 255 is painted as that grey. Such a
// figure is whole in a GreyRaster.
//
// TryDrawFigure and TryDrawGreyFigure are DrawFigure and DrawGreyFigure for callers that keep
// the error as a value (to report it later or on another thread): they return which error
// stopped the drawing, or nothing when the figure was drawn to the end; DrawingStopMessage
// gives that error's message.
//
// DrawOnNewPicture paints into a raster that may hold anything (an earlier figure, memory
// someone else owns) exactly what a new white picture gets: a figure drawn to the end paints
// every pixel; one that stops is drawn again from white, to the same point. It returns the
// stop, as TryDrawFigure does.
//
// FigureNotes, when a caller passes one to the functions that keep the error as a value, is told what the drawing noticed about its own
// exactness: `sine_uncertain` when some level it painted lay so near a rounding boundary that a
// sine one unit in the last place away would change it, at a phase where the tables do not fix
// the reference unit's sine (figure/figure_sine.h). That can happen only for a grating whose
// period exceeds a million in magnitude; a machine whose sine differs there in the last bit may
// paint that level one step apart. It is set, never cleared, and set also for a drawing that
// stops with an error.
//
// The canvas is the picture's drawing surface, as the window's image hands it out; DrawFigure
// paints its raster directly, row by row (figure/row_kernels.h), and not through the canvas's
// pixel and line operations, which serve the literal reference of the loops.
#ifndef GRATINGS_FIGURE_DRAW_FIGURE_H_
#define GRATINGS_FIGURE_DRAW_FIGURE_H_

#include <optional>
#include <string>

#include "figure/canvas.h"
#include "figure/figure_params.h"
#include "figure/grey_raster.h"

namespace gratings {

struct FigureNotes {
  bool sine_uncertain = false;
};

// What the front doors say of a drawing whose notes hold sine_uncertain.
inline constexpr const char* kSineUncertainMessage =
    "a level of this figure lies within the sine's last bit of a rounding boundary, at a period "
    "beyond 1000000 that the sine tables do not cover; another processor may draw it one level "
    "apart";

void DrawFigure(TCanvas& canvas, const TFigureParams& params);
void DrawGreyFigure(GreyRaster& raster, const TFigureParams& params);

enum class DrawingStop { kInvalidOp, kZeroDivide };

bool PaintsOnlyGrey(const TFigureParams& params);

std::optional<DrawingStop> TryDrawFigure(TCanvas& canvas, const TFigureParams& params,
                                         FigureNotes* notes = nullptr);
std::optional<DrawingStop> TryDrawGreyFigure(GreyRaster& raster, const TFigureParams& params,
                                             FigureNotes* notes = nullptr);
std::optional<DrawingStop> DrawOnNewPicture(Raster& raster, const TFigureParams& params,
                                            FigureNotes* notes = nullptr);
std::optional<DrawingStop> DrawOnNewPicture(GreyRaster& raster, const TFigureParams& params,
                                            FigureNotes* notes = nullptr);
std::string DrawingStopMessage(DrawingStop stop);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_DRAW_FIGURE_H_
