#include "figure/grating_levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "figure/figure_sine.h"
#include "figure/instruction_sine.h"
#include "figure/wrap32.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

const Extended kPi = ExtendedPi();

// The amplitude of a grating's sine, (High - Low) / 2 in extended arithmetic.
Extended Amplitude(const Grating& g) {
  return Extended(WrapSub(g.high, g.low)) / 2.0;
}

// The grating value for a sine s: (s + 1) * amplitude + low.
Extended ValueOfSine(Extended s, Extended amplitude, Extended low) {
  const Extended lifted = s + 1.0;
  const Extended scaled = lifted * amplitude;
  return scaled + low;
}

enum class Kind { kLine, kHalf };

// Where a grating value v falls for a level of the given kind: the level, and how far v lies
// from the nearest value where the level changes (x + 0.5 for a line level; for a half level
// an even integer other than 0: trunc(v / 2) changes at every integer of v / 2 but 0, where
// it is 0 on both sides).
struct Placed {
  std::int32_t level;
  Extended distance;
};

// Inlined into its two calls (GCC otherwise keeps one copy, which costs the batched levels
// about a tenth of their time).
[[gnu::always_inline]] inline Placed Place(Kind kind, Extended v) {
  if (kind == Kind::kLine) {
    const std::int64_t nearest = RoundToEven(v);  // changes at nearest +- 0.5
    return {Wrap32(nearest), 0.5 - ExtendedAbs(v - Extended(nearest))};
  }
  const Extended halved = v / 2.0;
  const std::int64_t nearest = RoundToEven(halved);
  const Extended off = ExtendedAbs(halved - Extended(nearest));
  // Within 1/2 of 0 the nearest change is at +-1.
  const Extended to_change = nearest != 0 ? off : 1.0 - off;
  return {Wrap32(TruncTowardZero(halved)), 2.0 * to_change};
}

// A few units in the last place of a grating value's terms, generously: (2 |amplitude| + |low| +
// 2) 2^-58.
Extended RoundingMargin(Extended amplitude, Extended low) {
  return (2.0 * ExtendedAbs(amplitude) + ExtendedAbs(low) + 2.0) * 0x1p-58;
}

// How far one unit in the last place of the sine can move a grating value, with room to spare:
// it moves s + 1 (at most 2) by at most 2^-63, the product by at most |amplitude| 2^-63 and two
// roundings (2 |amplitude| 2^-63), the sum by one more rounding ((2 |amplitude| + |low|) 2^-63),
// and the distance to the boundary is found to within 2^-63: under
// (5 |amplitude| + |low| + 2) 2^-63, which this doubles.
Extended SwayMargin(Extended amplitude, Extended low) {
  return (5.0 * ExtendedAbs(amplitude) + ExtendedAbs(low) + 2.0) * 0x1p-62;
}

// Whether the level `level` made with the sine s changes when s is one unit in the last place
// higher or lower. A neighbour whose s + 1 is the same makes the same value.
bool SwaysWith(Kind kind, Extended s, std::int32_t level, Extended amplitude, Extended low) {
  const Extended lifted = s + 1.0;
  // The sum's rounding error, exactly (|s| <= 1). A neighbour s +- u (u <= |s| 2^-63) rounds to
  // the same s + 1 while |error| + u stays below the half unit of s + 1 on either side: 2^-64
  // above 1, 2^-65 from 1/2 to 1, less at 1/2 and below (where the sum is exact: look further).
  const Extended error = s - (lifted - 1.0);
  const Extended half_unit = lifted > 1.0 ? 0x1p-64 : lifted > 0.5 ? 0x1p-65 : 0.0;
  if (ExtendedAbs(error) + ExtendedAbs(s) * 0x1p-63 < half_unit) return false;
  for (const Extended neighbour : {ExtendedNextUp(s), ExtendedNextDown(s)}) {
    const Extended neighbour_lifted = neighbour + 1.0;
    if (neighbour_lifted == lifted) continue;
    if (Place(kind, neighbour_lifted * amplitude + low).level != level) return true;
  }
  return false;
}

// The level at t of the grating (amplitude, low), placed exactly at the phase a with the
// figure's sine. Where the tables' sine costs no more (kFigureSinIsCheap), it is taken at once
// wherever they fix it. Otherwise the instruction's (ExtendedSin) is taken wherever one unit in
// the last place of it cannot change the level, since the reference unit's sine lies within
// that unit of it (the painted table's generator checked this for the software sine; a sine
// instruction that differs in the last bit differs by that unit), and the tables' (FigureSin)
// where it can. Where it can and no table fixes the sine, *uncertain is set. A level farther
// than `margin` (SwayMargin) from its boundary cannot sway and needs no second look.
[[gnu::always_inline]] inline Placed ExactPlace(Kind kind, std::int32_t t, std::int32_t period,
                                                Extended a, Extended amplitude, Extended low,
                                                Extended margin, bool* uncertain) {
  if (kFigureSinIsCheap && SineKnownAt(t, period)) {
    return Place(kind, ValueOfSine(FigureSin(t, period, a), amplitude, low));
  }
  const Extended s = ExtendedSin(a);
  const Placed placed = Place(kind, ValueOfSine(s, amplitude, low));
  if (placed.distance > margin || !SwaysWith(kind, s, placed.level, amplitude, low)) return placed;
  if (SineKnownAt(t, period)) {
    return Place(kind, ValueOfSine(FigureSin(t, period, a), amplitude, low));
  }
  if (uncertain) *uncertain = true;
  return placed;
}

// Whether the value at t lies exactly on a level boundary in real arithmetic: when the phase
// 2 pi t / P is a whole multiple of pi / 2, the sine is exactly 0 or +-1 there, and the value
// is Low + (High - Low) / 2 * (1 + sine). Only the last bits of the extended evaluation decide
// such a level, so no estimate can.
bool OnBoundaryInReals(Kind kind, std::int32_t t, const Grating& g) {
  const std::int64_t quarter_turns = 4 * std::int64_t{t};
  if (quarter_turns % g.period != 0) return false;
  const std::int64_t j = quarter_turns / g.period;
  const int sine = (j % 2 == 0) ? 0 : (((j % 4) + 4) % 4 == 1 ? 1 : -1);
  const std::int64_t twice_value =
      2 * std::int64_t{g.low} + std::int64_t{WrapSub(g.high, g.low)} * (1 + sine);
  if (kind == Kind::kLine) return twice_value % 2 != 0;  // a half-integer
  return twice_value % 4 == 0 && twice_value != 0;        // an even integer other than 0
}

// The levels of t = first .. last into out[0 ..]. Three ways to a level, cheapest first:
//
//  * One period on, the exact value moves by at most `hop` (below): a level whose value lay
//    farther than that from a boundary one period earlier is the same level again.
//  * A double-precision sine places the value to within a proven margin: a level farther than
//    that from a boundary is decided by it.
//  * Otherwise the exact extended computation (ExactPlace), with the reference unit's sine
//    where the last bit of the instruction's could change the level.
//
// slack[i] records how far the exact value at first + i is known to lie from a boundary, in
// double precision rounded down (the bounds it is compared with are rounded up).
class LevelComputer {
 public:
  LevelComputer(Kind kind, std::int32_t first, std::int32_t last, const Grating& g,
                bool* uncertain)
      : kind_(kind),
        first_(first),
        g_(g),
        amplitude_(Amplitude(g)),
        low_(g.low),
        h_(ExtendedAbs(amplitude_)),
        // Rounding of the value's evaluation.
        rounding_(RoundingMargin(amplitude_, low_)),
        sway_(SwayMargin(amplitude_, low_)),
        uncertain_(uncertain) {
    // One period earlier the phase was a - 2 pi (to within the extended pi and the rounding of
    // both phases), so the exact values differ by at most the sine's errors there and here
    // (the x87 sine reduces with a 66-bit pi: within |a| 2^-64 + 2^-62; the software sine is
    // the instruction's or within a unit in the last place of it, 2^-64), all under
    // (|a| + 1) 2^-59, times the amplitude, plus the rounding of both evaluations. One bound
    // serves the whole range: |a| <= max|t| * 2 pi / |period|.
    const std::int64_t period = g.period < 0 ? -std::int64_t{g.period} : g.period;
    const double max_abs_t = std::max(std::fabs(double(first)), std::fabs(double(last)));
    hop_ = static_cast<double>((Extended(max_abs_t * 6.3 / double(period)) + 2.0) * 0x1p-59 * h_ +
                               2.0 * rounding_) *
           kUp;
  }

  // Sets out[i] and slack[i] for t = first + i, without the estimate when `known_close`.
  void Compute(std::int64_t i, bool known_close, std::int32_t* out, double* slack) const {
    const auto t = static_cast<std::int32_t>(first_ + i);
    const Extended a = GratingPhase(t, g_.period);
    Placed placed{0, 0};
    bool decided = false;
    if (!known_close && !OnBoundaryInReals(kind_, t, g_)) {
      // A double-precision sine lies within (|a| + 1) 2^-52 of the true sine of a (the phase's
      // own rounding to double plus the sine's), and so within (|a| + 1) 2^-51 of the x87 sine.
      const Extended approx =
          (Extended(std::sin(static_cast<double>(a))) + 1.0) * amplitude_ + low_;
      const Extended margin = (ExtendedAbs(a) + 1.0) * 0x1p-51 * h_ + 2.0 * rounding_;
      placed = Place(kind_, approx);
      decided = placed.distance > margin;
      placed.distance = placed.distance - margin;
    }
    if (!decided) {
      placed = ExactPlace(kind_, t, g_.period, a, amplitude_, low_, sway_, uncertain_);
    }
    out[i] = placed.level;
    if (slack) slack[i] = static_cast<double>(placed.distance) * kDown;
  }

  double hop() const { return hop_; }

  static constexpr double kDown = 1.0 - 0x1p-40, kUp = 1.0 + 0x1p-40;

 private:
  Kind kind_;
  std::int32_t first_;
  Grating g_;
  Extended amplitude_, low_, h_, rounding_, sway_;
  double hop_;
  // Set when a level was placed by a sine whose last bit could change it, at a phase where the
  // tables do not fix the reference unit's sine; may be null.
  bool* uncertain_;
};

void Levels(Kind kind, std::int32_t first, std::int32_t last, const Grating& g,
            std::int32_t* out, bool* uncertain) {
  if (first > last) return;
  if (g.period == 0) GratingPhase(first, 0);  // raises as the first coordinate would
  const LevelComputer levels(kind, first, last, g, uncertain);
  const std::int64_t period = g.period < 0 ? -std::int64_t{g.period} : g.period;
  const std::int64_t count = std::int64_t{last} - first + 1;
  if (period >= count) {  // no level recurs: compute each
    for (std::int64_t i = 0; i < count; ++i) levels.Compute(i, false, out, nullptr);
    return;
  }
  std::vector<double> slack(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < period; ++i) levels.Compute(i, false, out, slack.data());
  // Then period by period: carry every level over, and compute again those whose slack one
  // period earlier does not cover the drift.
  const double hop = levels.hop();
  for (std::int64_t begin = period; begin < count; begin += period) {
    const std::int64_t end = std::min(begin + period, count);
    for (std::int64_t i = begin; i < end; ++i) {
      out[i] = out[i - period];
      slack[i] = (slack[i - period] - hop) * LevelComputer::kDown;
    }
    for (std::int64_t i = begin; i < end; ++i) {
      // A level that was too close to call one period earlier is close again: no estimate.
      if (!(slack[i - period] > hop)) levels.Compute(i, slack[i - period] <= 0, out, slack.data());
    }
  }
}

}  // namespace

Extended GratingPhase(std::int32_t t, std::int32_t period) {
  // The x87 unit would raise these for the division; they are the only floating-point errors
  // a phase can produce (|t * pi * 2| stays far below the overflow threshold).
  if (period == 0) {
    if (t == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  const Extended scaled = Extended(t) * kPi;
  const Extended doubled = scaled * 2.0;
  return doubled / Extended(period);
}

Extended GratingValue(std::int32_t t, const Grating& g) {
  const Extended s = FigureSin(t, g.period, GratingPhase(t, g.period));
  return ValueOfSine(s, Amplitude(g), Extended(g.low));
}

std::int32_t LineLevel(std::int32_t t, const Grating& g) {
  const Extended a = GratingPhase(t, g.period), amplitude = Amplitude(g), low(g.low);
  return ExactPlace(Kind::kLine, t, g.period, a, amplitude, low, SwayMargin(amplitude, low),
                    nullptr)
      .level;
}

std::int32_t HalfLevel(std::int32_t t, const Grating& g) {
  const Extended a = GratingPhase(t, g.period), amplitude = Amplitude(g), low(g.low);
  return ExactPlace(Kind::kHalf, t, g.period, a, amplitude, low, SwayMargin(amplitude, low),
                    nullptr)
      .level;
}

bool LevelSwaysWithSine(bool half, Extended s, const Grating& g) {
  const Kind kind = half ? Kind::kHalf : Kind::kLine;
  const Extended amplitude = Amplitude(g), low(g.low);
  return SwaysWith(kind, s, Place(kind, ValueOfSine(s, amplitude, low)).level, amplitude, low);
}

void LineLevels(std::int32_t first, std::int32_t last, const Grating& g, std::int32_t* out,
                bool* uncertain) {
  Levels(Kind::kLine, first, last, g, out, uncertain);
}

void HalfLevels(std::int32_t first, std::int32_t last, const Grating& g, std::int32_t* out,
                bool* uncertain) {
  Levels(Kind::kHalf, first, last, g, out, uncertain);
}

}  // namespace gratings
