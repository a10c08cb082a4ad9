/*
 * Paints a figure straight onto a TCanvas: the background first, then the surround across the
 * picture, then the inset around (250, 250). LiteralDrawFigure picks Plaid or Lines by pattern,
 * and any other pattern leaves only the background. Both take their distances from wrapped
 * integers and spend one shared PositionBudget, though only in their inset loops. An exception
 * leaves the canvas as painted so far, so the order of the steps is part of the result.
 */
#include "figure/testing/literal_figure.h"

#include <stdexcept>

#include "figure/extended.h"
#include "figure/grating_levels.h"
#include "figure/wrap32.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

// A budget of N lets N calls of Spend pass and throws on the next one.
class PositionBudget {
 public:
  explicit PositionBudget(std::int64_t max) : left_(max) {}
  void Spend() {
    if (--left_ < 0) throw std::length_error("the literal loops run too long for this input");
  }

 private:
  std::int64_t left_;
};

// d(x, y): the squares and their sum wrapped to 32 bits, then the extended square root, which
// raises the invalid operation for a negative argument.
Extended Distance(std::int32_t x, std::int32_t y) {
  const std::int32_t dx = WrapSub(x, 250), dy = WrapSub(y, 250);
  const std::int32_t sum = WrapAdd(WrapMul(dx, dx), WrapMul(dy, dy));
  if (sum < 0) throw EInvalidOp();
  return ExtendedSqrt(static_cast<Extended>(sum));
}

// The reach D of the line at t: round(sqrt(r*r - (t-250)^2)) in wrapped integers.
std::int32_t LineReach(std::int32_t r, std::int32_t t) {
  const std::int32_t k = WrapSub(t, 250);
  const std::int32_t under_root = WrapSub(WrapMul(r, r), WrapMul(k, k));
  // With r = 46341, r*r wraps to -2147479015. At t = 181 the difference still wraps back to a
  // positive number, but at t = 182 (k = -68) it is 2^31 + 9, which wraps negative and raises.
  if (under_root < 0) throw EInvalidOp();
  return Wrap32(RoundToEven(ExtendedSqrt(static_cast<Extended>(under_root))));
}

void Plaid(TCanvas& c, const TFigureParams& p, PositionBudget& budget) {
  const Grating surround{p.SurroundLow, p.SurroundHigh, p.SurroundPeriod};
  const Grating inset{p.InsetLow, p.InsetHigh, p.InsetPeriod};
  const std::int32_t r = p.Radius;
  const Extended rx = r;
  c.Pen.Style = psClear;
  c.Pen.Style = psSolid;
  for (std::int32_t x = 0; x <= 500; ++x) {
    for (std::int32_t y = 0; y <= 500; ++y) {
      const std::int32_t hx = HalfLevel(x, surround);
      const std::int32_t hy = HalfLevel(y, surround);
      // Strict here and <= in the inset loop, so a position at distance exactly r belongs to the
      // inset: with r = 50, (300, 250) is left for it. The levels are computed before the test, so
      // their errors arise at unpainted positions too.
      if (rx < Distance(x, y)) c.Pixels(x, y) = GreyColor(WrapAdd(hx, hy));
    }
  }
  const std::int32_t lo = WrapSub(250, r), hi = WrapAdd(250, r);
  // The sign needs its own test: for r = -2147483648 both bounds wrap to -2147483398, and lo > hi
  // alone would let one position through.
  if (r < 0 || lo > hi) return;
  const bool quiet = p.InsetPeriod != 0 && 2 * std::int64_t{r} * r < (std::int64_t{1} << 31);
  const std::int64_t from = quiet ? std::max<std::int32_t>(lo, 0) : lo;
  const std::int64_t to = quiet ? std::min<std::int32_t>(hi, 499) : hi;
  for (std::int64_t x = from; x <= to; ++x) {
    for (std::int64_t y = from; y <= to; ++y) {
      budget.Spend();
      const std::int32_t hx = HalfLevel(std::int32_t(x), inset);
      const std::int32_t hy = HalfLevel(std::int32_t(y), inset);
      if (Distance(std::int32_t(x), std::int32_t(y)) <= rx)
        c.Pixels(std::int32_t(x), std::int32_t(y)) = GreyColor(WrapAdd(hx, hy));
    }
  }
}

void Lines(TCanvas& c, const TFigureParams& p, bool vertical, PositionBudget& budget) {
  const Grating surround{p.SurroundLow, p.SurroundHigh, p.SurroundPeriod};
  const Grating inset{p.InsetLow, p.InsetHigh, p.InsetPeriod};
  const std::int32_t r = p.Radius;
  // (along, across) -> canvas coordinates
  auto move = [&](std::int32_t a, std::int32_t b) { vertical ? c.MoveTo(a, b) : c.MoveTo(b, a); };
  auto line = [&](std::int32_t a, std::int32_t b) { vertical ? c.LineTo(a, b) : c.LineTo(b, a); };
  c.Pen.Style = psClear;
  c.Pen.Style = psSolid;
  for (std::int32_t t = 0; t <= 500; ++t) {
    c.Pen.Color = GreyColor(LineLevel(t, surround));
    move(t, 0);
    line(t, 500);
  }
  const std::int32_t lo = WrapSub(250, r), hi = WrapAdd(250, r);
  if (r < 0 || lo > hi) return;
  // The counter has 64 bits because hi can be 2147483647, which a 32-bit counter could never pass.
  for (std::int64_t t = lo; t <= hi; ++t) {
    budget.Spend();
    // Comes before LineLevel, so the reach's error wins where both would fail.
    const std::int32_t d = LineReach(r, std::int32_t(t));
    c.Pen.Color = GreyColor(LineLevel(std::int32_t(t), inset));
    move(std::int32_t(t), WrapSub(250, d));
    line(std::int32_t(t), WrapAdd(250, d));
  }
}

}  // namespace

void LiteralDrawFigure(TCanvas& c, const TFigureParams& p, std::int64_t max_positions) {
  X87Scope x87;
  PositionBudget budget(max_positions);
  c.Pen.Style = psClear;
  c.Brush.Color = GreyColor(p.Background);
  c.Rectangle(0, 0, 501, 501);
  switch (p.Pattern) {
    case 0: Plaid(c, p, budget); break;
    case 1: Lines(c, p, true, budget); break;
    case 2: Lines(c, p, false, budget); break;
    default: break;
  }
}

}  // namespace gratings
