#include "figure/grating_levels.h"

#include "runtime/errors.h"

namespace gratings {

Extended GratingPhase(std::int32_t t, std::int32_t period) {
  // The x87 unit would raise these for the division; they are the only floating-point errors
  // a phase can produce (|t * pi * 2| stays far below the overflow threshold).
  if (period == 0) {
    if (t == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  static const Extended pi = ExtendedPi();
  const Extended scaled = static_cast<Extended>(t) * pi;
  const Extended doubled = scaled * 2.0L;
  return doubled / static_cast<Extended>(period);
}

Extended GratingValue(std::int32_t t, const Grating& g) {
  const Extended s = ExtendedSin(GratingPhase(t, g.period));
  const Extended half_range = static_cast<Extended>(WrapSub(g.high, g.low)) / 2.0L;
  const Extended lifted = s + 1.0L;
  const Extended scaled = lifted * half_range;
  return scaled + static_cast<Extended>(g.low);
}

std::int32_t LineLevel(std::int32_t t, const Grating& g) {
  return Wrap32(RoundToEven(GratingValue(t, g)));
}

std::int32_t HalfLevel(std::int32_t t, const Grating& g) {
  return Wrap32(TruncTowardZero(GratingValue(t, g) / 2.0L));
}

}  // namespace gratings
