#include "figure/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gratings {

void TCanvas::FillCells(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                        TColor color) {
  x1 = std::max<std::int64_t>(x1, 0);
  y1 = std::max<std::int64_t>(y1, 0);
  x2 = std::min<std::int64_t>(x2, Raster::kWidth);
  y2 = std::min<std::int64_t>(y2, Raster::kHeight);
  if (x2 <= x1 || y2 <= y1) return;
  const Rgb c = ColorToRgb(color);
  const int xa = int(x1), xb = int(x2);
  std::uint8_t* first = raster_.Row(int(y1));
  for (int x = xa; x < xb; ++x) {
    std::uint8_t* p = first + x * Raster::kBytesPerPixel;
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  }
  const std::size_t span = std::size_t(xb - xa) * Raster::kBytesPerPixel;
  for (int y = int(y1) + 1; y < int(y2); ++y) {
    std::memcpy(raster_.Row(y) + xa * Raster::kBytesPerPixel,
                first + xa * Raster::kBytesPerPixel, span);
  }
}

void TCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  FillCells(x1, y1, std::int64_t{x2} - 1, std::int64_t{y2} - 1, Brush.Color);
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const std::int64_t x0 = pen_x_, y0 = pen_y_;
  pen_x_ = x;
  pen_y_ = y;
  if (Pen.Style == psClear) return;
  if (y == y0) {  // horizontal: x0 up to x, end excluded, in either direction
    if (x > x0) FillCells(x0, y0, x, y0 + 1, Pen.Color);
    else FillCells(std::int64_t{x} + 1, y0, x0 + 1, y0 + 1, Pen.Color);
    return;
  }
  if (x == x0) {  // vertical
    if (y > y0) FillCells(x0, y0, x0 + 1, y, Pen.Color);
    else FillCells(x0, std::int64_t{y} + 1, x0 + 1, y0 + 1, Pen.Color);
    return;
  }
  // Any other direction: one cell per step along the major axis, the minor coordinate rounded
  // to nearest, end point excluded. Only the steps whose major coordinate lies in the picture
  // are walked.
  const bool x_major = std::llabs(x - x0) >= std::llabs(y - y0);
  const std::int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
  const std::int64_t dmajor = x_major ? x - x0 : y - y0, dminor = x_major ? y - y0 : x - x0;
  const std::int64_t steps = std::llabs(dmajor), smajor = dmajor > 0 ? 1 : -1;
  const std::int64_t limit = x_major ? Raster::kWidth : Raster::kHeight;
  // Steps i with 0 <= major0 + smajor * i < limit.
  std::int64_t first = smajor > 0 ? -major0 : major0 - (limit - 1);
  std::int64_t last = smajor > 0 ? limit - 1 - major0 : major0;
  first = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, steps - 1);
  const Rgb c = ColorToRgb(Pen.Color);
  for (std::int64_t i = first; i <= last; ++i) {
    // off = floor((2 i |dminor| + steps) / (2 steps)), i |dminor| rounded to the nearest
    // multiple of steps, halves up. With i |dminor| = q steps + r that is q, plus 1 when
    // 2 r >= steps; i < steps and |dminor| <= steps < 2^32, so i |dminor| fits 64 bits
    // unsigned, and 32-bit processors (which have no wider type) compute it alike.
    const std::uint64_t product = std::uint64_t(i) * std::uint64_t(std::llabs(dminor));
    const std::uint64_t q = product / std::uint64_t(steps), r = product % std::uint64_t(steps);
    const std::int64_t off = std::int64_t(q) + (2 * r >= std::uint64_t(steps) ? 1 : 0);
    const std::int64_t major = major0 + smajor * i;
    const std::int64_t minor = minor0 + (dminor > 0 ? off : -off);
    const std::int64_t px = x_major ? major : minor, py = x_major ? minor : major;
    if (Raster::Contains(px, py)) raster_.SetPixel(int(px), int(py), c);
  }
}

}  // namespace gratings
