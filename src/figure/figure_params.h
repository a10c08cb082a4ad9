// TFigureParams: everything DrawFigure needs to paint one figure. A plain value, built for one
// redraw and dropped. No field has a range limit; DrawFigure defines what every 32-bit value
// paints. The member initialisers are the window's initial values, and the one statement of
// every default (the parameter table writes its default texts from them).
#ifndef GRATINGS_FIGURE_FIGURE_PARAMS_H_
#define GRATINGS_FIGURE_FIGURE_PARAMS_H_

#include <cstdint>

namespace gratings {

// Grating kinds, in the order of the window's pattern items.
enum : std::int32_t { kPatternPlaid = 0, kPatternVertical = 1, kPatternHorizontal = 2 };

struct TFigureParams {
  std::int32_t Pattern = kPatternVertical;
  std::int32_t InsetLow = 0;
  std::int32_t InsetHigh = 255;
  std::int32_t SurroundLow = 0;
  std::int32_t SurroundHigh = 255;
  std::int32_t InsetPeriod = 4;
  std::int32_t SurroundPeriod = 32;
  std::int32_t Radius = 100;
  std::int32_t Background = 255;

  friend bool operator==(const TFigureParams&, const TFigureParams&) = default;
};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_FIGURE_PARAMS_H_
