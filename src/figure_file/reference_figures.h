// The reference figures: the table of figures every build draws to check itself against the
// reference unit (`gratings-render --self-test`, the Python module's and the npm package's
// self-tests, scripts/cross-test.sh). It holds the defaults and the three patterns, figures
// whose levels are decided by the last bits of the sine (the halfway columns, levels of about
// 10^8 at ordinary phases), drawings stopped by an error with their partial pictures, and
// extreme 32-bit values.
//
// Each figure has a name, its options as the renderer takes them (`--key value` for each text
// that is not the default, and --keep-partial), the stop its drawing must end with, and the
// SHA-256 of its BMP file as the x87 build drew it on the reference unit
// (figure_file/reference_digests.h, recorded by scripts/record-reference-digests.sh).
#ifndef GRATINGS_FIGURE_FILE_REFERENCE_FIGURES_H_
#define GRATINGS_FIGURE_FILE_REFERENCE_FIGURES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figure/draw_figure.h"
#include "parameters/figure_texts.h"

namespace gratings {

struct ReferenceFigure {
  std::string name;
  std::string options;  // as given to gratings-render, space-separated
  FigureTexts texts;    // the options' texts over the defaults
  bool keep_partial = false;
  // As drawn on the reference unit: the error that stopped the drawing ("EInvalidOp",
  // "EZeroDivide", or empty when it was drawn to the end) and the BMP file's SHA-256 (64
  // lower-case hexadecimal digits; empty when none is recorded).
  std::string stop;
  std::string bmp_sha256;
};

// The class name of the error a stop stands for, as `stop` above holds it.
std::string_view StopName(DrawingStop stop);

const std::vector<ReferenceFigure>& ReferenceFigures();

}  // namespace gratings

#endif  // GRATINGS_FIGURE_FILE_REFERENCE_FIGURES_H_
