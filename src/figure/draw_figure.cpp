// DrawFigure paints the picture that these loops leave, literally executed:
//
//   background: fill 0..499 x 0..499 with Background
//   plaid:      for x in 0..500, y in 0..500: half levels of x and y (surround), then
//               d = sqrt((x-250)^2 + (y-250)^2); if r < d: pixel = level(x) + level(y)
//               if r >= 0: for x, y in 250-r .. 250+r: the same with the inset grating where d <= r
//   vertical:   for x in 0..500: column x, rows 0..499, in the surround line level of x
//               if r >= 0: for x in 250-r .. 250+r: the line's reach D = round(sqrt(r*r -
//               (x-250)^2)), then the inset line level of x, painted on rows 250-D .. 249+D
//   horizontal: the vertical pattern with x and y exchanged
//
// with every integer step wrapped to 32 bits (the inset loops run only while 250-r <= 250+r
// in wrapped arithmetic) and the floating-point errors of the literal loops raised where they
// would arise, after everything painted before them.
//
// The literal loops visit up to (2r+1)^2 positions; this code does not. It first works out
// what those loops would paint inside the picture and where they would stop with an error,
// computing each level once per coordinate, then paints the final picture row by row (with the
// kernels of row_kernels.h), then throws the error, if any. Where the loops leave the picture,
// the only thing that can still happen is an error:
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
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "figure/extended.h"
#include "figure/grating_levels.h"
#include "figure/row_kernels.h"
#include "figure/wrap32.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

// Coordinates 0 .. kSide - 1 along either axis (the picture is square), centre 250.
constexpr int kSide = Raster::kWidth;
constexpr std::int32_t kCentre = 250;
static_assert(Raster::kWidth == Raster::kHeight && kCentre * 2 == kSide);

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

// Floor of the square root of v (0 <= v < 2^62), exact.
std::int64_t ISqrt(std::int64_t v) {
  auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
  while (s > 0 && s * s > v) --s;
  while ((s + 1) * (s + 1) <= v) ++s;
  return s;
}

std::int64_t AbsPeriod(std::int32_t period) { return period < 0 ? -std::int64_t{period} : period; }

// ---- vertical and horizontal ---------------------------------------------------------------

// What the line loops leave inside the picture. Coordinates are along the grating's axis.
struct LinePlan {
  LevelArray surround{};     // level of each column (row) of the surround
  int first = 0, last = -1;  // inset coordinates painted, inside the picture
  LevelArray inset{};        // inset level of each of those
  // The reach D of each of those: the line at coordinate t covers 250 - D .. 249 + D across.
  std::array<std::int32_t, kSide> reach{};
};

// Fills plan.first .. plan.last and their levels; returns the error that stops the inset loop.
std::exception_ptr PlanLineInset(const TFigureParams& p, LinePlan& plan, bool* uncertain) {
  const std::int32_t r = p.Radius;
  const auto range = InsetLoopRange(r);
  if (!range) return nullptr;
  const Grating inset{p.InsetLow, p.InsetHigh, p.InsetPeriod};
  try {
    if (inset.period == 0) GratingPhase(range->lo, 0);  // raises at the first coordinate
  } catch (const Exception&) {
    return std::current_exception();
  }
  std::exception_ptr error;
  std::int64_t end = std::int64_t{range->hi} + 1;  // first coordinate not reached
  const std::int64_t r2 = std::int64_t{r} * r;
  if (r2 >= (std::int64_t{1} << 31)) {
    end = kCentre - ISqrt(r2 - (std::int64_t{1} << 31));
    error = std::make_exception_ptr(EInvalidOp());
  }
  plan.first = static_cast<int>(std::max<std::int64_t>(range->lo, 0));
  plan.last = static_cast<int>(std::min<std::int64_t>(end - 1, kSide - 1));
  if (plan.first > plan.last) return error;
  const std::int32_t rr = WrapMul(r, r);
  for (int t = plan.first; t <= plan.last; ++t) {
    const std::int32_t k = t - kCentre;
    const int mirror = kCentre - k;  // same k * k, already computed when left of the centre
    if (k > 0 && mirror >= plan.first) {
      plan.reach[t] = plan.reach[mirror];
      continue;
    }
    const std::int32_t under_root = WrapSub(rr, k * k);  // non-negative before `end`
    plan.reach[t] = Wrap32(RoundToEven(ExtendedSqrt(static_cast<Extended>(under_root))));
  }
  // The end coordinates 250 -+ r have D = 0 and paint nothing: their levels are not needed.
  const int from = plan.reach[plan.first] == 0 ? plan.first + 1 : plan.first;
  const int to = plan.reach[plan.last] == 0 ? plan.last - 1 : plan.last;
  LineLevels(from, to, inset, &plan.inset[from], uncertain);
  return error;
}

template <typename Picture>
void PaintVertical(Picture& raster, const LinePlan& plan) {
  constexpr int kPx = Picture::kBytesPerPixel;
  std::array<std::uint8_t, Picture::kRowBytes> surround_row, inset_row;
  FillLevelSum<kPx>(surround_row.data(), plan.surround.data(), 0, 0, kSide);
  FillLevelSum<kPx>(inset_row.data(), plan.inset.data(), 0, plan.first, plan.last + 1);
  // Column x covers row y when 250 - D <= y <= 249 + D, that is D >= need(y) with
  // need(y) = max(250 - y, y - 249), which is the same for rows y and 499 - y. D never grows
  // away from the centre column, so the covering columns form one run around the column
  // nearest the centre, and the run only widens as need falls.
  struct Run {
    int left, right;  // empty when left > right
  };
  std::array<Run, kCentre + 1> runs;  // by need, 1 .. 250
  const int peak = std::clamp(int{kCentre}, plan.first, plan.last);
  int left = peak + 1, right = peak;
  for (int need = kCentre; need >= 1; --need) {
    if (plan.first <= plan.last) {
      if (left > right && plan.reach[peak] >= need) left = right = peak;
      if (left <= right) {
        while (left > plan.first && plan.reach[left - 1] >= need) --left;
        while (right < plan.last && plan.reach[right + 1] >= need) ++right;
      }
    }
    runs[need] = {left, right};
  }
  // Rows with an inset run are put together from the two rows, every pixel once; the rows
  // above and below them are copies of the surround row.
  auto run_of = [&](int y) { return runs[std::max(kCentre - y, y - (kCentre - 1))]; };
  int top = 0, bottom = kSide;  // rows top .. bottom - 1 have a run (none when top >= bottom)
  while (top < kSide && run_of(top).left > run_of(top).right) ++top;
  while (bottom > top && run_of(bottom - 1).left > run_of(bottom - 1).right) --bottom;
  for (const auto& [from, to] : {std::pair{0, top}, std::pair{bottom, kSide}}) {
    if (from >= to) continue;
    std::memcpy(raster.Row(from), surround_row.data(), Picture::kRowBytes);
    RepeatRow(raster, from, to);
  }
  for (int y = top; y < bottom; ++y) {
    const Run run = run_of(y);
    std::uint8_t* row = raster.Row(y);
    if (run.left > run.right) {
      std::memcpy(row, surround_row.data(), Picture::kRowBytes);
      continue;
    }
    const int end = run.right + 1;
    std::memcpy(row, surround_row.data(), std::size_t(run.left) * kPx);
    std::memcpy(row + run.left * kPx, inset_row.data() + run.left * kPx,
                std::size_t(end - run.left) * kPx);
    std::memcpy(row + end * kPx, surround_row.data() + end * kPx, std::size_t(kSide - end) * kPx);
  }
}

template <typename Picture>
void PaintHorizontal(Picture& raster, const LinePlan& plan, std::int64_t surround_period) {
  constexpr int kPx = Picture::kBytesPerPixel;
  PaintRows(raster, plan.surround, surround_period, [&](int y, std::uint8_t* row) {
    FillSolid<kPx>(row, 0, kSide, GreyColor(plan.surround[y]));
  });
  // Inset segments, copied from solid rows of their colour; the few most recent colours are
  // kept (an inset grating seldom has more distinct levels than its period).
  struct Solid {
    std::int32_t level;
    std::array<std::uint8_t, Picture::kRowBytes> row;
  };
  std::array<Solid, 8> solids;
  int used = 0, next = 0;
  for (int y = plan.first; y <= plan.last; ++y) {
    const std::int64_t d = plan.reach[y];
    const int x0 = static_cast<int>(std::max<std::int64_t>(kCentre - d, 0));
    const int x1 = static_cast<int>(std::min<std::int64_t>(kCentre + d, kSide));  // exclusive
    if (x0 >= x1) continue;
    int i = 0;
    while (i < used && solids[i].level != plan.inset[y]) ++i;
    if (i == used) {
      i = used < int(solids.size()) ? used++ : (next++ % int(solids.size()));
      solids[i].level = plan.inset[y];
      FillSolid<kPx>(solids[i].row.data(), 0, kSide, GreyColor(plan.inset[y]));
    }
    std::memcpy(raster.Row(y) + x0 * kPx, solids[i].row.data() + x0 * kPx,
                std::size_t(x1 - x0) * kPx);
  }
}

template <typename Picture>
void DrawLines(Picture& raster, const TFigureParams& p, bool vertical, bool* uncertain) {
  LinePlan plan;
  const Grating surround{p.SurroundLow, p.SurroundHigh, p.SurroundPeriod};
  try {
    LineLevels(0, kSide - 1, surround, plan.surround.data(), uncertain);
  } catch (const Exception&) {
    FillRaster(raster, GreyColor(p.Background));
    throw;
  }
  const std::exception_ptr error = PlanLineInset(p, plan, uncertain);
  if (vertical) PaintVertical(raster, plan);
  else PaintHorizontal(raster, plan, AbsPeriod(p.SurroundPeriod));
  if (error) std::rethrow_exception(error);
}

// ---- plaid ---------------------------------------------------------------------------------

// The plaid's inset: its half levels for the coordinates inside the picture, unless its loop
// stops first; then `error` holds what stopped it and none of it is painted.
struct PlaidInset {
  LevelArray levels{};
  int first = 0, last = -1;  // inset coordinates inside the picture
  bool painted = false;
  std::exception_ptr error;
};

PlaidInset PlanPlaidInset(const TFigureParams& p, bool* uncertain) {
  PlaidInset inset;
  const std::int32_t r = p.Radius;
  if (const auto range = InsetLoopRange(r)) {
    const Grating grating{p.InsetLow, p.InsetHigh, p.InsetPeriod};
    try {
      if (grating.period == 0) GratingPhase(range->lo, 0);
      if (r >= 32768) throw EInvalidOp();
      inset.first = std::max(range->lo, 0);
      inset.last = std::min(range->hi, kSide - 1);
      HalfLevels(inset.first, inset.last, grating, &inset.levels[inset.first], uncertain);
      inset.painted = true;
    } catch (const Exception&) {
      inset.error = std::current_exception();
    }
  }
  return inset;
}

// The disk (d <= r, that is dx^2 + dy^2 <= r^2, which the surround does not paint): it covers
// pixels [spans[y].first, spans[y].second) of row y; rows top .. bottom - 1 cross it (none when
// r < 0): those with dy^2 <= r^2.
struct Disk {
  std::array<std::pair<int, int>, kSide> spans{};
  int top = kSide, bottom = kSide;
};

Disk DiskOf(std::int32_t r) {
  Disk disk;
  if (r < 0) return disk;
  const std::int64_t r2 = std::int64_t{r} * r;
  disk.top = int(std::max<std::int64_t>(kCentre - std::int64_t{r}, 0));
  disk.bottom = int(std::min<std::int64_t>(kCentre + std::int64_t{r}, kSide - 1)) + 1;
  for (int y = disk.top; y < disk.bottom; ++y) {
    const std::int64_t dy = y - kCentre;
    const std::int64_t e = ISqrt(r2 - dy * dy);
    disk.spans[y].first = static_cast<int>(std::max<std::int64_t>(kCentre - e, 0));
    disk.spans[y].second = static_cast<int>(std::min<std::int64_t>(kCentre + e, kSide - 1)) + 1;
  }
  return disk;
}

// Paints the disk over a picture that holds the surround: the inset, each distinct row computed
// once, or the background where the inset loop stopped before painting.
template <typename Picture>
void PaintPlaidDisk(Picture& raster, const Disk& disk, const PlaidInset& inset,
                    const LevelRows<Picture::kBytesPerPixel>& inset_level_rows,
                    std::int32_t background) {
  constexpr int kPx = Picture::kBytesPerPixel;
  std::array<std::uint8_t, Picture::kRowBytes> background_row;
  if (!inset.painted) FillSolid<kPx>(background_row.data(), 0, kSide, GreyColor(background));
  const auto same_inset = FirstRowsWithSameLevel(inset.levels);
  std::vector<std::uint8_t> inset_rows;  // inset rows, one per distinct level
  std::array<std::size_t, kSide> inset_row_at;  // by first row of equal level
  inset_row_at.fill(SIZE_MAX);
  if (inset.painted) {
    const auto distinct = std::count_if(same_inset.begin(), same_inset.end(),
                                        [y = 0](std::int16_t first) mutable { return first == y++; });
    inset_rows.reserve(std::size_t(distinct) * Picture::kRowBytes);
  }
  for (int y = 0; y < kSide; ++y) {
    const auto [x0, x1] = disk.spans[y];
    if (x0 >= x1) continue;
    std::uint8_t* row = raster.Row(y);
    if (!inset.painted) {
      std::memcpy(row + x0 * kPx, background_row.data() + x0 * kPx, std::size_t(x1 - x0) * kPx);
      continue;
    }
    const int first_row = same_inset[y];
    if (inset_row_at[first_row] == SIZE_MAX) {  // all inset columns, for every row of this level
      inset_row_at[first_row] = inset_rows.size();
      inset_rows.resize(inset_rows.size() + Picture::kRowBytes);
      inset_level_rows.Fill(&inset_rows[inset_row_at[first_row]], inset.levels[y]);
    }
    // The disk's span [x0, x1) lies within the inset columns: |x - 250| <= e <= r.
    const std::uint8_t* src = &inset_rows[inset_row_at[first_row]];
    std::memcpy(row + x0 * kPx, src + x0 * kPx, std::size_t(x1 - x0) * kPx);
  }
}

template <typename Picture>
void DrawPlaid(Picture& raster, const TFigureParams& p, bool* uncertain) {
  const Grating surround{p.SurroundLow, p.SurroundHigh, p.SurroundPeriod};
  LevelArray surround_levels{};  // half levels
  try {
    HalfLevels(0, kSide - 1, surround, surround_levels.data(), uncertain);
  } catch (const Exception&) {
    FillRaster(raster, GreyColor(p.Background));
    throw;
  }
  const PlaidInset inset = PlanPlaidInset(p, uncertain);
  const Disk disk = DiskOf(p.Radius);
  using Rows = LevelRows<Picture::kBytesPerPixel>;
  const Rows surround_rows(surround_levels, 0, kSide);
  const Rows inset_level_rows(inset.levels, inset.first, inset.last + 1);
  const auto paint_surround = [&](int y, std::uint8_t* row) {
    surround_rows.Fill(row, surround_levels[y]);
  };
  const std::int64_t surround_period = AbsPeriod(p.SurroundPeriod);

  // When every sum is a grey level (the usual figure), the rows that cross the disk are painted
  // straight, every pixel once (the surround on either side of the disk, the inset within),
  // and the surround rows above and below it as usual.
  bool grey = inset.painted;
  for (int y = disk.top; y < disk.bottom; ++y) {
    grey = grey && inset_level_rows.Grey(inset.levels[y]) &&
           surround_rows.Grey(surround_levels[y]);
  }
  if (grey) {
    PaintRows(raster, surround_levels, surround_period, 0, disk.top, paint_surround);
    for (int y = disk.top; y < disk.bottom; ++y) {
      std::uint8_t* row = raster.Row(y);
      const auto [x0, x1] = disk.spans[y];
      surround_rows.Fill(row, surround_levels[y], 0, x0);
      inset_level_rows.Fill(row, inset.levels[y], x0, x1);
      surround_rows.Fill(row, surround_levels[y], x1, kSide);
    }
    PaintRows(raster, surround_levels, surround_period, disk.bottom, kSide, paint_surround);
  } else {
    // Otherwise first the surround level everywhere, each distinct row computed once, then
    // the disk.
    PaintRows(raster, surround_levels, surround_period, paint_surround);
    PaintPlaidDisk(raster, disk, inset, inset_level_rows, p.Background);
  }
  if (inset.error) std::rethrow_exception(inset.error);
}

}  // namespace

namespace {

// Paints the figure's grating into `raster`; false for a pattern that has none.
template <typename Picture>
bool PaintGrating(Picture& raster, const TFigureParams& params, FigureNotes* notes) {
  bool* const uncertain = notes ? &notes->sine_uncertain : nullptr;
  switch (params.Pattern) {
    case kPatternPlaid:
      DrawPlaid(raster, params, uncertain);
      return true;
    case kPatternVertical:
      DrawLines(raster, params, /*vertical=*/true, uncertain);
      return true;
    case kPatternHorizontal:
      DrawLines(raster, params, /*vertical=*/false, uncertain);
      return true;
    default:
      return false;
  }
}

template <typename Draw>
std::optional<DrawingStop> StopOf(Draw draw) {
  try {
    draw();
  } catch (const EZeroDivide&) {
    return DrawingStop::kZeroDivide;
  } catch (const EInvalidOp&) {
    return DrawingStop::kInvalidOp;
  }
  return std::nullopt;
}

void DrawFigureNoting(TCanvas& canvas, const TFigureParams& params, FigureNotes* notes) {
  X87Scope x87;
  canvas.Brush.Color = GreyColor(params.Background);
  if (!PaintGrating(canvas.raster(), params, notes)) {
    canvas.Rectangle(0, 0, kSide + 1, kSide + 1);  // no grating: the background alone
  }
}

void DrawGreyFigureNoting(GreyRaster& raster, const TFigureParams& params, FigureNotes* notes) {
  X87Scope x87;
  if (!PaintGrating(raster, params, notes)) FillRaster(raster, GreyColor(params.Background));
}

}  // namespace

void DrawFigure(TCanvas& canvas, const TFigureParams& params) {
  DrawFigureNoting(canvas, params, nullptr);
}

void DrawGreyFigure(GreyRaster& raster, const TFigureParams& params) {
  DrawGreyFigureNoting(raster, params, nullptr);
}

bool PaintsOnlyGrey(const TFigureParams& p) {
  const auto grey = [](std::int32_t level) { return level >= 0 && level <= 255; };
  return grey(p.InsetLow) && grey(p.InsetHigh) && grey(p.SurroundLow) && grey(p.SurroundHigh) &&
         grey(p.Background);
}

std::optional<DrawingStop> TryDrawFigure(TCanvas& canvas, const TFigureParams& params,
                                         FigureNotes* notes) {
  return StopOf([&] { DrawFigureNoting(canvas, params, notes); });
}

std::optional<DrawingStop> TryDrawGreyFigure(GreyRaster& raster, const TFigureParams& params,
                                             FigureNotes* notes) {
  return StopOf([&] { DrawGreyFigureNoting(raster, params, notes); });
}

namespace {

// The figure as a new white picture gets it, on a raster that may hold anything.
template <typename Picture, typename TryDraw>
std::optional<DrawingStop> DrawAsOnNewPicture(Picture& raster, TryDraw try_draw) {
  const std::optional<DrawingStop> stop = try_draw();
  if (stop) {
    std::memset(raster.Bytes(), 0xFF, Picture::kByteCount);
    try_draw();  // the same error again, at the same place
  }
  return stop;
}

}  // namespace

std::optional<DrawingStop> DrawOnNewPicture(Raster& raster, const TFigureParams& params,
                                            FigureNotes* notes) {
  TCanvas canvas(raster);
  return DrawAsOnNewPicture(raster, [&] { return TryDrawFigure(canvas, params, notes); });
}

std::optional<DrawingStop> DrawOnNewPicture(GreyRaster& raster, const TFigureParams& params,
                                            FigureNotes* notes) {
  return DrawAsOnNewPicture(raster, [&] { return TryDrawGreyFigure(raster, params, notes); });
}

std::string DrawingStopMessage(DrawingStop stop) {
  return stop == DrawingStop::kZeroDivide ? EZeroDivide().Message() : EInvalidOp().Message();
}

}  // namespace gratings
