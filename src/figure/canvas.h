// TCanvas: the drawing surface of the picture, over a Raster, with the pen, brush and
// painting operations of the figure's literal loops. Coordinates are 32-bit and may lie
// anywhere; painting outside the 500 x 500 picture has no effect, and no operation's cost
// depends on how far outside its coordinates lie.
//
// What uses it: DrawFigure receives the picture as a canvas but paints the raster directly
// (raster()), through its own row kernels; from the canvas itself it takes only the brush and
// Rectangle, for a figure without a grating. The line operations (Pixels, MoveTo, LineTo)
// serve the literal reference of the figure's loops (figure/testing/literal_figure.h), which
// paints one pixel or one line per call exactly as those loops do, and tests that paint
// probe patterns.
//
//   Pen.Style / Pen.Color   style and colour of later LineTo calls (solid pen: one pixel wide)
//   Brush.Color             fill colour of later Rectangle calls (the brush is solid)
//   Rectangle(x1,y1,x2,y2)  fills x1..x2-2, y1..y2-2 with the brush, with no outline: the
//                           rectangle of a clear pen, the only one the figure draws (the pen
//                           is not consulted)
//   Pixels(x, y) = c        sets one pixel
//   MoveTo(x, y)            sets the current position, paints nothing
//   LineTo(x, y)            with a solid pen, paints from the current position up to but not
//                           including (x, y); then (x, y) is the current position. A clear pen
//                           paints nothing. Axis-parallel lines cover exactly the cells between
//                           the ends; other lines step along the longer axis (Bresenham).
#ifndef GRATINGS_FIGURE_CANVAS_H_
#define GRATINGS_FIGURE_CANVAS_H_

#include <cstdint>

#include "figure/raster.h"

namespace gratings {

enum class TPenStyle { psSolid, psClear };
using enum TPenStyle;

struct TPen {
  TPenStyle Style = psSolid;
  TColor Color = 0;  // black
};

struct TBrush {
  TColor Color = 0xFFFFFF;  // white
};

class TCanvas {
 public:
  explicit TCanvas(Raster& raster) : raster_(raster) {}

  TPen Pen;
  TBrush Brush;

  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void MoveTo(std::int32_t x, std::int32_t y) {
    pen_x_ = x;
    pen_y_ = y;
  }
  void LineTo(std::int32_t x, std::int32_t y);

  // Pixels(x, y) = color sets one pixel; outside the picture it does nothing.
  class PixelRef {
   public:
    PixelRef& operator=(TColor color) {
      if (Raster::Contains(x_, y_)) raster_.SetPixel(x_, y_, ColorToRgb(color));
      return *this;
    }

   private:
    friend class TCanvas;
    PixelRef(Raster& raster, std::int32_t x, std::int32_t y) : raster_(raster), x_(x), y_(y) {}
    Raster& raster_;
    std::int32_t x_, y_;
  };
  PixelRef Pixels(std::int32_t x, std::int32_t y) { return PixelRef(raster_, x, y); }

  Raster& raster() { return raster_; }

 private:
  // Fills the cells x1..x2-1, y1..y2-1 (empty when x2 <= x1 or y2 <= y1), clipped.
  void FillCells(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, TColor c);

  Raster& raster_;
  std::int32_t pen_x_ = 0;
  std::int32_t pen_y_ = 0;
};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_CANVAS_H_
