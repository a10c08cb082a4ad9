// Drawn: a figure painted onto a new, all-white picture for a test, with the message of the
// error that stopped the painting, if any. DrawWith paints with any painter of DrawFigure's
// signature (DrawFigure itself, or the literal reference); DrawnFigure with DrawFigure.
#ifndef GRATINGS_TESTS_SUPPORT_DRAWN_H_
#define GRATINGS_TESTS_SUPPORT_DRAWN_H_

#include <memory>
#include <string>

#include "figure/canvas.h"
#include "figure/figure_params.h"
#include "figure/raster.h"
#include "runtime/errors.h"

namespace gratings {

struct Drawn {
  std::unique_ptr<Raster> raster = std::make_unique<Raster>();
  std::string error;  // message of the error raised, empty when none

  int Level(int x, int y) const {  // the grey level of a grey pixel, -1 for any other colour
    const Rgb c = raster->Pixel(x, y);
    return c.red == c.green && c.green == c.blue ? c.red : -1;
  }
};

template <typename Draw>
Drawn DrawWith(Draw draw, const TFigureParams& p) {
  Drawn d;
  TCanvas canvas(*d.raster);
  try {
    draw(canvas, p);
  } catch (const Exception& e) {
    d.error = e.Message();
  }
  return d;
}

// The figure as the window draws it once on a new picture.
Drawn DrawnFigure(const TFigureParams& p);

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_DRAWN_H_
