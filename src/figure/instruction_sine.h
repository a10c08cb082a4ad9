// The x87 sine instruction's results, in software.
//
// The instruction's last bit comes from an approximation inside the processor that no formula
// here reproduces everywhere: the software sine (SoftSin, SoftSinOfReducedArgument) differs from
// it in the last place on about one figure argument in a hundred to two hundred. A level of the
// figure depends on that last bit only where the grating value lies on a rounding boundary,
// which happens where the sine is 0, +-1/2 or +-1, at the phases 2 pi t / P with 12 t / P a
// whole number. At those arguments, and at the others where a level was found to depend on the
// last bit, InstructionSin gives the instruction's own result from a table generated on an x86
// processor (scripts/make-sine-table.sh; tests/figure/instruction_sine_test.cpp checks it
// against the processor). Elsewhere it gives the software sine.
//
// The table (figure/instruction_sine_table.h, generated) covers this domain: every phase ((t * pi) * 2) / P in extended
// arithmetic with |t| <= kSineTableMaxT, 1 <= |P| <= kSineTableMaxPeriod and 12 t / P a whole
// number; for larger |P| the only such t is 0, whose sine is exact.
//
// A second table (figure/painted_sine_table.h, generated the same way) covers every other phase
// the picture can paint, for periods up to a million: wherever the figure could read a different
// S + 1 there (or 1 - S at the negative phase), InstructionSinAt gives the instruction's.
#ifndef GRATINGS_FIGURE_INSTRUCTION_SINE_H_
#define GRATINGS_FIGURE_INSTRUCTION_SINE_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "figure/software_extended.h"

namespace gratings {

SoftExtended InstructionSin(SoftExtended x, SoftFlags* flags = nullptr);

// The sine at the figure's phase `phase` = ((t * pi) * 2) / period: InstructionSin's, with the
// painted table's step where it lists (|t|, |period|), so that S + 1 and 1 - S are the
// instruction's there.
SoftExtended InstructionSinAt(std::int32_t t, std::int32_t period, SoftExtended phase);

// Whether the tables fix what the figure reads of the instruction's sine at the phase of
// (t, period): t = 0 (an exact 0), a whole-number phase with |t| within the first table, or
// 1 <= |t| <= 499 and 1 <= |period| <= 10^6, the painted table's domain. Elsewhere
// InstructionSinAt is ModelSin, which can differ from the instruction in the last place.
bool SineKnownAt(std::int32_t t, std::int32_t period);

// What the tables list, for checking a processor's own instruction against them: the first
// table's arguments (positive), and the painted table's (t, P) (both positive).
std::vector<SoftExtended> SineTableArguments();
std::vector<std::pair<std::int32_t, std::int32_t>> PaintedSinePhases();

// The software sine InstructionSin falls back on (one of the two accounts of
// software_extended.h, the one that agrees with the instruction more often).
inline SoftExtended ModelSin(SoftExtended x, SoftFlags* flags = nullptr) {
  return SoftSinOfReducedArgument(x, flags);
}

// One argument where the instruction's result differs from ModelSin's: positive arguments only,
// the sine being odd. Sorted by argument.
struct SineTableEntry {
  std::uint16_t argument_sign_exponent;
  std::uint64_t argument_significand;
  std::uint16_t result_sign_exponent;
  std::uint64_t result_significand;
};

}  // namespace gratings

#endif  // GRATINGS_FIGURE_INSTRUCTION_SINE_H_
