#include "figure/figure_sine.h"

#include <array>
#include <cstring>

#include "figure/grating_levels.h"
#include "figure/instruction_sine.h"
#include "figure/software_extended.h"

namespace gratings {
#ifdef GRATINGS_EXTENDED_X87
namespace {

// The x87 build's values and the software arithmetic's, through their ten bytes.
SoftExtended ToSoft(Extended x) { return SoftExtended::FromBytes(ExtendedBytes(x)); }

Extended FromSoft(SoftExtended x) {
  const std::array<std::uint8_t, 10> bytes = x.Bytes();
  long double v = 0;
  std::memcpy(&v, bytes.data(), bytes.size());
  return Extended::FromValue(v);
}

}  // namespace
#endif

Extended FigureSin(std::int32_t t, std::int32_t period, Extended phase) {
  if (!SineKnownAt(t, period)) return ExtendedSin(phase);
#ifdef GRATINGS_EXTENDED_X87
  return FromSoft(InstructionSinAt(t, period, ToSoft(phase)));
#else
  return Extended::FromValue(InstructionSinAt(t, period, phase.value()));
#endif
}

std::optional<UnitSineCheck> CheckUnitSine() {
#ifdef GRATINGS_EXTENDED_X87
  X87Scope x87;
  UnitSineCheck check;
  const Extended one = 1.0;
  // What the figure reads of a sine at a phase and at its negation.
  const auto reads_differently = [&](Extended unit, Extended table) {
    return unit + one != table + one || one - unit != one - table;
  };
  for (const SoftExtended& argument : SineTableArguments()) {
    ++check.phases;
    const Extended a = FromSoft(argument);
    check.differ += reads_differently(ExtendedSin(a), FromSoft(InstructionSin(argument)));
  }
  for (const auto& [t, period] : PaintedSinePhases()) {
    ++check.phases;
    const Extended a = GratingPhase(t, period);
    check.differ += reads_differently(ExtendedSin(a), FigureSin(t, period, a));
  }
  return check;
#else
  return std::nullopt;
#endif
}

// The library's nextafterl steps the x87 format as SoftNextUp and SoftNextDown do; any condition
// it raises is masked and cleared with the rest when the drawing's X87Scope ends.
Extended ExtendedNextUp(Extended x) {
#ifdef GRATINGS_EXTENDED_X87
  return Extended::FromValue(__builtin_nextafterl(x.value(), __builtin_infl()));
#else
  return Extended::FromValue(SoftNextUp(x.value()));
#endif
}

Extended ExtendedNextDown(Extended x) {
#ifdef GRATINGS_EXTENDED_X87
  return Extended::FromValue(__builtin_nextafterl(x.value(), -__builtin_infl()));
#else
  return Extended::FromValue(SoftNextDown(x.value()));
#endif
}

}  // namespace gratings
