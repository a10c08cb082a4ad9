// Helpers shared by the figure tests: drawing into a fresh raster and catching the error.
#ifndef GRATINGS_TESTS_FIGURE_FIGURE_TEST_UTIL_H_
#define GRATINGS_TESTS_FIGURE_FIGURE_TEST_UTIL_H_

#include <memory>
#include <string>

#include "figure/canvas.h"
#include "figure/figure_params.h"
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

}  // namespace gratings

#endif  // GRATINGS_TESTS_FIGURE_FIGURE_TEST_UTIL_H_
