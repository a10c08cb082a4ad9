// DrawFigure paints the picture that these loops leave, literally executed:
//
//   background: fill 0..499 x 0..499 with Background
//   plaid:      for x in 0..500, y in 0..500: half levels of x and y (surround), then
//               d = sqrt((x-250)^2 + (y-250)^2); if r < d: pixel = level(x) + level(y)
//               if r >= 0: for x, y in 250-r .. 250+r: the same with the inset grating where d <= r
//   vertical:   for x in 0..500: column x, rows 0..499, in the surround line level of x
//               if r >= 0: for x in 250-r .. 250+r: D = round(sqrt(r*r - (x-250)^2)), then the
//               inset line level of x, painted on rows 250-D .. 249+D
//   horizontal: the vertical pattern with x and y exchanged
//
// with every integer step wrapped to 32 bits (the inset loops run only while 250-r <= 250+r
// in wrapped arithmetic) and the floating-point errors of the literal loops raised where they
// would arise, after everything painted before them.
//
// The literal loops visit up to (2r+1)^2 positions; this code does not. It first works out
// what those loops would paint inside the picture and where they would stop with an error,
// computing each level once per coordinate, then paints the final picture row by row, then
// throws the error, if any. Where the loops leave the picture, the only thing that can still
// happen is an error:
//
//  * A period of 0 raises at the first coordinate of its loop (0/0 there is EInvalidOp, any
//    other t/0 EZeroDivide): the surround's at (0, 0) before any grating pixel, the inset's at
//    250 - r before any inset pixel. No other level computation can raise.
//  * Vertical/horizontal: sqrt(r*r - k^2) with k = x - 250 in [-r, r]. The wrapped value is
//    r^2 - k^2 taken mod 2^32. For r <= 46340, r^2 < 2^31 and it never turns negative. For
//    r >= 46341 the loop reaches the first negative value at k = -m, m the largest with
//    r^2 - m^2 >= 2^31 (m = isqrt(r^2 - 2^31)): below that the value is exact and
//    non-negative, and at it the value lies in [2^31, 2^32), which wraps negative (if m >= 2^30
//    then m = r - 1 and the value is 2r - 1 < 2^32; otherwise it is below 2^31 + 2m + 1).
//  * Plaid: sqrt(wrap(dx^2 + dy^2)) with dx, dy in [-r, r]. For r <= 32767 the sum stays
//    below 2^31. For 32768 <= r <= 46340 the very first position (-r, -r) gives 2r^2 in
//    [2^31, 2^32): negative. For r >= 46341 the first column dx = -r already holds a negative
//    sum (at dy = 0 when r^2 < 2^32; otherwise some |dy| <= 65536 <= r, since dy^2 sweeps
//    through every residue window of width 2^31 in steps below 2^31). That column lies left
//    of the picture, so for every r >= 32768 the plaid inset paints nothing and raises
//    EInvalidOp.
#include "figure/draw_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "figure/extended.h"
#include "figure/grating_levels.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

constexpr int kSize = Raster::kWidth;  // the picture is square
constexpr std::int32_t kCentre = 250;
static_assert(Raster::kWidth == Raster::kHeight);

// The coordinate range [lo, hi] of the inset loops, or nothing when they do not run.
struct LoopRange {
  std::int32_t lo;
  std::int32_t hi;
};
std::optional<LoopRange> InsetLoopRange(std::int32_t r) {
  const std::int32_t lo = WrapSub(kCentre, r), hi = WrapAdd(kCentre, r);
  if (r < 0 || lo > hi) return std::nullopt;
  return LoopRange{lo, hi};
}

// Floor of the square root of v (v >= 0), exact.
std::int64_t ISqrt(std::int64_t v) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(v)));
  while (s > 0 && s * s > v) --s;
  while ((s + 1) * (s + 1) <= v) ++s;
  return s;
}

void FillPixels(std::uint8_t* row, int x0, int x1, TColor color) {
  const Rgb c = ColorToRgb(color);
  for (std::uint8_t* p = row + x0 * 3; p < row + x1 * 3; p += 3) {
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  }
}

void FillRaster(Raster& raster, TColor color) {
  FillPixels(raster.Row(0), 0, kSize, color);
  for (int y = 1; y < kSize; ++y) std::memcpy(raster.Row(y), raster.Row(0), Raster::kRowBytes);
}

// ---- vertical and horizontal ---------------------------------------------------------------

// What the line loops leave inside the picture. Coordinates are along the grating's axis.
struct LinePlan {
  std::array<TColor, kSize> surround{};  // colour of each column (row) of the surround
  int first = 0, last = -1;              // inset coordinates painted, inside the picture
  std::array<TColor, kSize> inset{};     // colour of each of those
  std::array<std::int32_t, kSize> half{};  // D of each of those
};

// Fills plan.first .. plan.last and their levels; returns the error that stops the inset loop.
std::exception_ptr PlanLineInset(const TFigureParams& p, LinePlan& plan) {
  const std::int32_t r = p.Radius;
  const auto range = InsetLoopRange(r);
  if (!range) return nullptr;
  const Grating inset{p.InsetLow, p.InsetHigh, p.InsetPeriod};
  std::exception_ptr error;
  std::int64_t end = std::int64_t{range->hi} + 1;  // first coordinate not reached
  try {
    if (inset.period == 0) GratingPhase(range->lo, 0);  // raises at the first coordinate
  } catch (const Exception&) {
    return std::current_exception();
  }
  const std::int64_t r2 = std::int64_t{r} * r;
  if (r2 >= (std::int64_t{1} << 31)) {
    end = kCentre - ISqrt(r2 - (std::int64_t{1} << 31));
    error = std::make_exception_ptr(EInvalidOp());
  }
  plan.first = static_cast<int>(std::max<std::int64_t>(range->lo, 0));
  plan.last = static_cast<int>(std::min<std::int64_t>(end - 1, kSize - 1));
  const std::int32_t rr = WrapMul(r, r);
  for (int t = plan.first; t <= plan.last; ++t) {
    const std::int32_t k = t - kCentre;
    const std::int32_t under_root = WrapSub(rr, k * k);  // non-negative before `end`
    plan.half[t] = Wrap32(RoundToEven(ExtendedSqrt(static_cast<Extended>(under_root))));
    plan.inset[t] = GreyColor(LineLevel(t, inset));
  }
  return error;
}

void PaintVertical(Raster& raster, const LinePlan& plan) {
  std::array<std::uint8_t, Raster::kRowBytes> surround_row, inset_row;
  for (int x = 0; x < kSize; ++x) FillPixels(surround_row.data(), x, x + 1, plan.surround[x]);
  for (int x = plan.first; x <= plan.last; ++x)
    FillPixels(inset_row.data(), x, x + 1, plan.inset[x]);
  for (int y = 0; y < kSize; ++y) {
    std::uint8_t* row = raster.Row(y);
    std::memcpy(row, surround_row.data(), Raster::kRowBytes);
    // Column x covers row y when 250 - D <= y <= 249 + D. D never grows away from the centre
    // column and is symmetric about it, so the covering columns form one run.
    const std::int32_t need = std::max(kCentre - y, y - (kCentre - 1));
    int left = plan.first, right = plan.last;
    while (left <= right && plan.half[left] < need) ++left;
    while (right >= left && plan.half[right] < need) --right;
    if (left <= right)
      std::memcpy(row + left * 3, inset_row.data() + left * 3, std::size_t(right - left + 1) * 3);
  }
}

void PaintHorizontal(Raster& raster, const LinePlan& plan) {
  for (int y = 0; y < kSize; ++y) {
    std::uint8_t* row = raster.Row(y);
    FillPixels(row, 0, kSize, plan.surround[y]);
    if (y < plan.first || y > plan.last) continue;
    const std::int64_t d = plan.half[y];
    const int x0 = static_cast<int>(std::max<std::int64_t>(kCentre - d, 0));
    const int x1 = static_cast<int>(std::min<std::int64_t>(kCentre + d, kSize));  // exclusive
    if (x0 < x1) FillPixels(row, x0, x1, plan.inset[y]);
  }
}

void DrawLines(Raster& raster, const TFigureParams& p, bool vertical) {
  LinePlan plan;
  const Grating surround{p.SurroundLow, p.SurroundHigh, p.SurroundPeriod};
  try {
    for (int t = 0; t < kSize; ++t) plan.surround[t] = GreyColor(LineLevel(t, surround));
  } catch (const Exception&) {
    FillRaster(raster, GreyColor(p.Background));
    throw;
  }
  const std::exception_ptr error = PlanLineInset(p, plan);
  if (vertical) PaintVertical(raster, plan);
  else PaintHorizontal(raster, plan);
  if (error) std::rethrow_exception(error);
}

// ---- plaid ---------------------------------------------------------------------------------

// Rows of pixel colours level[x] + c for one grating, built once per distinct c.
class PlaidRows {
 public:
  explicit PlaidRows(const std::array<std::int32_t, kSize>& levels) : levels_(levels) {}

  const std::uint8_t* Row(std::int32_t c) {
    auto [it, inserted] = index_.try_emplace(c, rows_.size());
    if (inserted) {
      rows_.emplace_back();
      std::uint8_t* row = rows_.back().data();
      for (int x = 0; x < kSize; ++x) FillPixels(row, x, x + 1, GreyColor(WrapAdd(levels_[x], c)));
    }
    return rows_[it->second].data();
  }

 private:
  const std::array<std::int32_t, kSize>& levels_;
  std::unordered_map<std::int32_t, std::size_t> index_;
  std::vector<std::array<std::uint8_t, Raster::kRowBytes>> rows_;
};

void DrawPlaid(Raster& raster, const TFigureParams& p) {
  const std::int32_t r = p.Radius;
  const Grating surround{p.SurroundLow, p.SurroundHigh, p.SurroundPeriod};
  std::array<std::int32_t, kSize> surround_half{};
  try {
    for (int t = 0; t < kSize; ++t) surround_half[t] = HalfLevel(t, surround);
  } catch (const Exception&) {
    FillRaster(raster, GreyColor(p.Background));
    throw;
  }

  // The inset's levels, for the coordinates inside the picture, unless its loop stops first.
  std::exception_ptr error;
  bool inset_painted = false;
  std::array<std::int32_t, kSize> inset_half{};
  if (const auto range = InsetLoopRange(r)) {
    const Grating inset{p.InsetLow, p.InsetHigh, p.InsetPeriod};
    try {
      if (inset.period == 0) GratingPhase(range->lo, 0);
      if (r >= 32768) throw EInvalidOp();
      const int first = std::max(range->lo, 0), last = std::min(range->hi, kSize - 1);
      for (int t = first; t <= last; ++t) inset_half[t] = HalfLevel(t, inset);
      inset_painted = true;
    } catch (const Exception&) {
      error = std::current_exception();
    }
  }

  // Row by row: the disk (d <= r, that is dx^2 + dy^2 <= r^2) takes the inset, or keeps the
  // background when the inset loop stopped; everything else takes the surround.
  PlaidRows surround_rows(surround_half), inset_rows(inset_half);
  const TColor background = GreyColor(p.Background);
  const std::int64_t r2 = std::int64_t{r} * r;
  for (int y = 0; y < kSize; ++y) {
    std::uint8_t* row = raster.Row(y);
    std::memcpy(row, surround_rows.Row(surround_half[y]), Raster::kRowBytes);
    const std::int64_t dy = y - kCentre;
    if (r < 0 || dy * dy > r2) continue;
    const std::int64_t e = ISqrt(r2 - dy * dy);
    const int x0 = static_cast<int>(std::max<std::int64_t>(kCentre - e, 0));
    const int x1 = static_cast<int>(std::min<std::int64_t>(kCentre + e, kSize - 1)) + 1;
    if (inset_painted) {
      std::memcpy(row + x0 * 3, inset_rows.Row(inset_half[y]) + x0 * 3, std::size_t(x1 - x0) * 3);
    } else {
      FillPixels(row, x0, x1, background);
    }
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace

void DrawFigure(TCanvas& canvas, const TFigureParams& params) {
  X87Scope x87;
  canvas.Pen.Style = psClear;
  canvas.Brush.Color = GreyColor(params.Background);
  Raster& raster = canvas.raster();
  switch (params.Pattern) {
    case kPatternPlaid:
      DrawPlaid(raster, params);
      break;
    case kPatternVertical:
      DrawLines(raster, params, /*vertical=*/true);
      break;
    case kPatternHorizontal:
      DrawLines(raster, params, /*vertical=*/false);
      break;
    default:  // no grating: the background alone
      canvas.Rectangle(0, 0, kSize + 1, kSize + 1);
      break;
  }
  canvas.Pen.Style = psSolid;
}

}  // namespace gratings
