// The figure's sine: one definition on every build.
//
// The grating's sine is the x87 sine instruction's, as the reference unit gives it (the unit the
// tables of figure/instruction_sine.h were generated on). Units of other makers, and any
// software account of the instruction, can differ from it in the last place. Where the tables
// fix the reference's result (SineKnownAt: every phase the picture paints with a period up to a
// million, and every whole-number phase), FigureSin gives it on every build, the x87 one
// included, through the software arithmetic. Elsewhere it gives ExtendedSin: the live
// instruction on an x87 build, ModelSin on a software one.
//
// A grating value reads the sine only through S + 1, so FigureSin makes S + 1 (and 1 - S at the
// negative phase) the reference's; S itself can still differ from it in the last place where
// neither sum does.
#ifndef GRATINGS_FIGURE_FIGURE_SINE_H_
#define GRATINGS_FIGURE_FIGURE_SINE_H_

#include <cstdint>
#include <optional>

#include "figure/extended.h"

namespace gratings {

// `phase` must be ((t * pi) * 2) / period as GratingPhase computes it.
Extended FigureSin(std::int32_t t, std::int32_t period, Extended phase);

// Whether FigureSin costs no more than ExtendedSin where the tables fix the sine: so on a
// software build, whose ExtendedSin is the same software sine without the painted table's step.
// The x87 build asks the tables only where the live instruction's last bit could change a level.
#ifdef GRATINGS_EXTENDED_X87
inline constexpr bool kFigureSinIsCheap = false;
#else
inline constexpr bool kFigureSinIsCheap = true;
#endif

// On an x87 build, this processor's own sine instruction held against the tables at every phase
// they list: how many there are, and at how many the instruction differs from the reference
// unit in what the figure reads (S + 1, 1 - S). The figure uses the tables either way, so this
// is information about the processor; on a software build there is no instruction to ask.
struct UnitSineCheck {
  long phases = 0;
  long differ = 0;
};
std::optional<UnitSineCheck> CheckUnitSine();

// The neighbours of x in the extended format: one unit in the last place above and below.
Extended ExtendedNextUp(Extended x);
Extended ExtendedNextDown(Extended x);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_FIGURE_SINE_H_
