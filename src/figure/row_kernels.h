// Row kernels: the byte-level painting DrawFigure builds its picture from. Internal to the
// figure's drawing; nothing outside src/figure uses them.
//
// A row is Raster::kWidth pixels of N bytes each: N = 3, blue-green-red (a Raster's row), or
// N = 1, the blue byte alone (a GreyRaster's row); the kernels take N as a template argument,
// 3 unless told. A level array holds one 32-bit grey level per coordinate
// 0 .. Raster::kWidth - 1 (the picture is square, so the same arrays serve rows and columns).
// Level L paints the colour GreyColor(L) (raster.h): the exact grey for 0 <= L <= 255, a
// defined colour for any other level. Pixel ranges are half-open, [x0, x1), and must lie within
// 0 .. Raster::kWidth.
#ifndef GRATINGS_FIGURE_ROW_KERNELS_H_
#define GRATINGS_FIGURE_ROW_KERNELS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "figure/raster.h"

namespace gratings {

static_assert(Raster::kWidth == Raster::kHeight, "level arrays serve both axes");

// One grey level per coordinate along either axis of the picture.
using LevelArray = std::array<std::int32_t, Raster::kWidth>;

// Paints pixels x0 .. x1-1 of a row in one colour.
template <int N = 3>
void FillSolid(std::uint8_t* row, int x0, int x1, TColor color);

// Paints pixels x0 .. x1-1 of a row in the colours of levels[x] + c (wrapped).
template <int N = 3>
void FillLevelSum(std::uint8_t* row, const std::int32_t* levels, std::int32_t c, int x0, int x1);

// Rows of one grating's levels with a constant added: Fill(row, c) paints pixels x0 .. x1-1 in
// the colours of levels[x] + c, exactly as FillLevelSum. When every sum is a grey level 0-255
// the row is the grey row of the levels themselves with c added to every byte, which is much
// cheaper than working out each colour. `levels` must outlive the object.
template <int N = 3>
class LevelRows {
 public:
  LevelRows(const LevelArray& levels, int x0, int x1);

  void Fill(std::uint8_t* row, std::int32_t c) const;
  // The same for pixels from .. to-1 only, a part of x0 .. x1-1.
  void Fill(std::uint8_t* row, std::int32_t c, int from, int to) const;
  // Whether every sum levels[x] + c is a grey level 0-255: Fill is then a plain vector add,
  // about as fast as storing the row.
  bool Grey(std::int32_t c) const {
    return highest_ <= 255 && lowest_ >= 0 && c >= 0 && std::int64_t{highest_} + c <= 255;
  }

 private:
  const LevelArray& levels_;
  int x0_, x1_;
  std::int32_t lowest_ = 0, highest_ = -1;
  std::array<std::uint8_t, Raster::kWidth * N> grey_;
};

// Copies row `from` of a Raster or GreyRaster into rows from+1 .. to-1.
template <typename Picture>
void RepeatRow(Picture& raster, int from, int to) {
  // Blocks that double in size: large copies run at the speed of a plain fill.
  std::uint8_t* base = raster.Row(from);
  const std::size_t total = std::size_t(to - from) * Picture::kRowBytes;
  for (std::size_t done = Picture::kRowBytes; done < total; done *= 2)
    std::memcpy(base + done, base, std::min(done, total - done));
}

// Paints the whole raster in one colour.
template <typename Picture>
void FillRaster(Picture& raster, TColor color) {
  FillSolid<Picture::kBytesPerPixel>(raster.Row(0), 0, Picture::kWidth, color);
  RepeatRow(raster, 0, Picture::kHeight);
}

// For each row y, the first row whose level equals level[y]: rows of equal level are painted
// alike, so only the first of them needs painting.
std::array<std::int16_t, Raster::kHeight> FirstRowsWithSameLevel(const LevelArray& level);

// Paints every row y with paint(y, row), except that a row whose key equals the key of the row
// one period above is copied from it: such rows are gathered into blocks of at most one period
// and copied at once. Rows of equal key must be painted alike. A period outside
// 1 .. Raster::kHeight - 1 copies nothing.
// PaintRows(raster, key, period, begin, end, paint) does the same for rows begin .. end-1
// only, copying only from rows within them.
template <typename Picture, typename PaintRow>
void PaintRows(Picture& raster, const LevelArray& key, std::int64_t period, int begin, int end,
               PaintRow paint) {
  constexpr int kRows = Raster::kHeight;
  const int p = period >= 1 && period < kRows ? int(period) : kRows;
  int run = -1;  // first row of the pending block of copies
  auto flush = [&](int stop) {
    for (int a = run; a < stop; a += p) {
      const int b = std::min(a + p, stop);
      std::memcpy(raster.Row(a), raster.Row(a - p), std::size_t(b - a) * Picture::kRowBytes);
    }
    run = -1;
  };
  for (int y = begin; y < end; ++y) {
    if (y - p >= begin && key[y] == key[y - p]) {
      if (run < 0) run = y;
      continue;
    }
    if (run >= 0) flush(y);
    paint(y, raster.Row(y));
  }
  if (run >= 0) flush(end);
}

template <typename Picture, typename PaintRow>
void PaintRows(Picture& raster, const LevelArray& key, std::int64_t period, PaintRow paint) {
  PaintRows(raster, key, period, 0, Raster::kHeight, paint);
}

}  // namespace gratings

#endif  // GRATINGS_FIGURE_ROW_KERNELS_H_
