// The row kernels against the plain per-pixel meaning they shortcut: each shortcut (the
// 64-pixel (192-byte) pattern, the eight-bytes-at-once grey add, the doubling row copies, the copies of
// rows one period up) must paint what painting every pixel would, and nothing outside its range.
#include "figure/row_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace gratings {
namespace {

constexpr int kRowBytes = Raster::kRowBytes;
using Row = std::vector<std::uint8_t>;

// A row of marker bytes, which no kernel writes by chance.
Row Marked() { return Row(kRowBytes, 0xA5); }

// What a row should hold: colour(x) on [x0, x1), the marker elsewhere.
template <typename ColourOf>
Row Expected(int x0, int x1, ColourOf colour) {
  Row row = Marked();
  for (int x = x0; x < x1; ++x) {
    const Rgb c = ColorToRgb(colour(x));
    row[x * 3] = c.blue;
    row[x * 3 + 1] = c.green;
    row[x * 3 + 2] = c.red;
  }
  return row;
}

struct Span {
  int x0, x1;
};
const Span kSpans[] = {{0, 500}, {0, 1}, {499, 500}, {3, 19}, {150, 351}, {7, 7}, {1, 498}};

TEST(RowKernels, FillSolidPaintsExactlyItsSpan) {
  for (const TColor colour : {TColor{0x123456}, GreyColor(200), GreyColor(-7)}) {
    for (const Span s : kSpans) {
      SCOPED_TRACE(::testing::Message() << s.x0 << ".." << s.x1 << " colour " << colour);
      Row row = Marked();
      FillSolid(row.data(), s.x0, s.x1, colour);
      EXPECT_EQ(row, Expected(s.x0, s.x1, [&](int) { return colour; }));
    }
  }
}

// Level arrays: greys well inside 0-255, greys up to 255, and levels outside the grey range.
LevelArray Levels(int kind) {
  std::mt19937 rng(77 + kind);
  LevelArray levels;
  for (int x = 0; x < Raster::kWidth; ++x) {
    switch (kind) {
      case 0: levels[x] = std::int32_t(rng() % 100); break;
      case 1: levels[x] = std::int32_t(rng() % 256); break;
      default: levels[x] = std::int32_t(rng() % 1000) - 400; break;
    }
  }
  return levels;
}

TEST(RowKernels, LevelRowsAndFillLevelSumPaintTheSumsOfLevelAndConstant) {
  for (int kind = 0; kind < 3; ++kind) {
    const LevelArray levels = Levels(kind);
    // 0 and 100 take the bytewise add for the small greys; 200 overflows a byte; the brightest
    // level plus c lands exactly on 255 and on 256; negative constants and the extremes wrap.
    const std::int32_t highest = *std::max_element(levels.begin(), levels.end());
    for (const std::int32_t c : {0, 100, 155, 200, 255 - highest, 256 - highest, -1, -300,
                                 2147483647, -2147483647 - 1}) {
      for (const Span s : kSpans) {
        SCOPED_TRACE(::testing::Message() << "kind " << kind << " c " << c << " span " << s.x0
                                          << ".." << s.x1);
        const Row want = Expected(s.x0, s.x1, [&](int x) {
          return GreyColor(std::int32_t(std::uint32_t(levels[x]) + std::uint32_t(c)));
        });
        Row by_sum = Marked();
        FillLevelSum(by_sum.data(), levels.data(), c, s.x0, s.x1);
        EXPECT_EQ(by_sum, want);
        Row by_rows = Marked();
        LevelRows(levels, s.x0, s.x1).Fill(by_rows.data(), c);
        EXPECT_EQ(by_rows, want);
        Row by_part = Marked();  // a part of rows made for the whole width
        LevelRows(levels, 0, Raster::kWidth).Fill(by_part.data(), c, s.x0, s.x1);
        EXPECT_EQ(by_part, want);
      }
    }
  }
}

TEST(RowKernels, RepeatRowCopiesOneRowDownToItsEnd) {
  struct {
    int from, to;
  } cases[] = {{0, 500}, {0, 1}, {3, 4}, {3, 5}, {10, 267}, {499, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << ".." << c.to);
    auto raster = std::make_unique<Raster>();
    for (int y = 0; y < Raster::kHeight; ++y) FillSolid(raster->Row(y), 0, 500, GreyColor(y % 256));
    FillSolid(raster->Row(c.from), 0, 500, 0x010203);
    RepeatRow(*raster, c.from, c.to);
    for (int y = 0; y < Raster::kHeight; ++y) {
      const TColor colour = y >= c.from && y < c.to ? 0x010203 : GreyColor(y % 256);
      const Rgb want = ColorToRgb(colour);
      ASSERT_EQ(raster->Pixel(0, y), want) << y;
      ASSERT_EQ(raster->Pixel(499, y), want) << y;
    }
  }
}

TEST(RowKernels, FirstRowsWithSameLevelFindsTheFirstEqualRow) {
  for (const int distinct : {1, 3, 250, 100000}) {
    std::mt19937 rng(distinct);
    LevelArray level;
    for (auto& l : level) l = std::int32_t(rng() % distinct) * 7919 - 5;
    const auto first = FirstRowsWithSameLevel(level);
    for (int y = 0; y < Raster::kHeight; ++y) {
      int want = 0;
      while (level[want] != level[y]) ++want;
      ASSERT_EQ(first[y], want) << "distinct " << distinct << " row " << y;
    }
  }
}

TEST(RowKernels, PaintRowsEqualsPaintingEveryRow) {
  // Keys with a period, and keys that repeat at one period only in places.
  for (const std::int64_t period : {0, 1, 2, 7, 32, 250, 499, 500, 100000}) {
    for (const bool periodic : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "period " << period << (periodic ? "" : " broken"));
      std::mt19937 rng(std::uint32_t(period) * 2 + periodic);
      LevelArray key;
      for (int y = 0; y < Raster::kHeight; ++y) {
        const bool repeat = period >= 1 && y >= period && (periodic || rng() % 3 != 0);
        key[y] = repeat ? key[y - period] : std::int32_t(rng() % 5000);
      }
      auto paint = [&](int y, std::uint8_t* row) {  // rows of equal key painted alike
        for (int x = 0; x < Raster::kWidth; ++x)
          row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = std::uint8_t(key[y] * 31 + x);
      };
      auto want = std::make_unique<Raster>();
      for (int y = 0; y < Raster::kHeight; ++y) paint(y, want->Row(y));
      auto got = std::make_unique<Raster>();
      int painted = 0;
      PaintRows(*got, key, period, [&](int y, std::uint8_t* row) {
        ++painted;
        paint(y, row);
      });
      EXPECT_TRUE(*got == *want);
      if (periodic && period >= 1 && period < Raster::kHeight) {
        EXPECT_EQ(painted, period);  // only the first period was painted, the rest copied
      }
      // A band of rows: painted alike, copied only from within it, nothing outside touched.
      for (const auto& [begin, end] : {std::pair{0, 150}, {150, 351}, {351, 500}, {7, 8}}) {
        SCOPED_TRACE(::testing::Message() << "rows " << begin << ".." << end);
        auto band = std::make_unique<Raster>();  // white
        const auto white = std::make_unique<Raster>();
        PaintRows(*band, key, period, begin, end, paint);
        for (int y = 0; y < Raster::kHeight; ++y) {
          const Raster& source = y >= begin && y < end ? *want : *white;
          ASSERT_TRUE(std::equal(band->Row(y), band->Row(y) + kRowBytes, source.Row(y))) << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace gratings
