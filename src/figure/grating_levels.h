// The one-dimensional grating of the figure: the grey level at integer coordinate t of a
// grating with ends Low and High and period P, in extended arithmetic, each step in this order:
//
//   phase  A = ((t * pi) * 2) / P          throws EInvalidOp for 0/0, EZeroDivide for x/0
//   value  V = (sin(A) + 1) * ((High - Low) / 2) + Low      (High - Low wrapped to 32 bits;
//                                                             (High - Low) / 2 is the amplitude;
//                                                             sin the figure's, figure_sine.h)
//   line level  round(V), ties to even;   half level  trunc(V / 2)
//
// The line patterns paint line levels; the plaid paints the sum of the half levels of x and y.
// Both levels are 64-bit results used as wrapped 32-bit values.
#ifndef GRATINGS_FIGURE_GRATING_LEVELS_H_
#define GRATINGS_FIGURE_GRATING_LEVELS_H_

#include <cstdint>

#include "figure/extended.h"

namespace gratings {

struct Grating {
  std::int32_t low;
  std::int32_t high;
  std::int32_t period;
};

Extended GratingPhase(std::int32_t t, std::int32_t period);
Extended GratingValue(std::int32_t t, const Grating& g);
std::int32_t LineLevel(std::int32_t t, const Grating& g);
std::int32_t HalfLevel(std::int32_t t, const Grating& g);

// Whether the line level (or, when `half`, the half level) of the grating's value made with the
// sine s changes when s is one unit in the last place higher or lower: all a sine instruction
// that differs in the last bit can do.
bool LevelSwaysWithSine(bool half, Extended s, const Grating& g);

// The same levels for t = first .. last, into out[0 .. last - first]. Equal to calling
// LineLevel / HalfLevel for each t, and faster: a double-precision sine decides every level
// that lies clearly away from a rounding boundary; the others take the exact computation.
// Throws as the first coordinate's level would.
//
// `uncertain`, when given, is set (never cleared) when some level lies so near a rounding boundary
// that a sine one unit in the last place away would change it, at a phase where the tables do
// not fix the reference unit's sine (figure/figure_sine.h): a machine whose sine differs there
// in the last bit may paint that level one step apart.
void LineLevels(std::int32_t first, std::int32_t last, const Grating& g, std::int32_t* out,
                bool* uncertain = nullptr);
void HalfLevels(std::int32_t first, std::int32_t last, const Grating& g, std::int32_t* out,
                bool* uncertain = nullptr);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_GRATING_LEVELS_H_
