/*
 * Checks which cells of a 500 by 500 raster change when pixels, rectangles and lines are painted
 * through a canvas. The tests draw on a white raster from a Fixture, and most compare the set of
 * non-white cells found by Painted with an expected set. White paint would go unnoticed, so they
 * paint in other colours. Lines depend on state kept in the canvas: MoveTo sets a position, and
 * LineTo draws from it and leaves it at its end.
 */
#include "figure/canvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

namespace gratings {
namespace {

using Cells = std::set<std::pair<int, int>>;

// The cells that differ from white.
Cells Painted(const Raster& r) {
  Cells cells;
  for (int y = 0; y < Raster::kHeight; ++y)
    for (int x = 0; x < Raster::kWidth; ++x)
      if (r.Pixel(x, y) != Rgb{255, 255, 255}) cells.insert({x, y});
  return cells;
}

// The raster must be declared before the canvas: members are initialised in declaration order, and
// the canvas is built from *raster.
struct Fixture {
  std::unique_ptr<Raster> raster = std::make_unique<Raster>();
  TCanvas canvas{*raster};
};

TEST(Canvas, PixelsSetsOnePixelInBlueGreenRedOrder) {
  Fixture f;
  f.canvas.Pixels(2, 1) = 0x123456;  // red 0x56, green 0x34, blue 0x12
  const std::uint8_t* p = f.raster->Row(1) + 2 * 3;
  EXPECT_EQ(p[0], 0x12);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x56);
  EXPECT_EQ(Painted(*f.raster), (Cells{{2, 1}}));
}

TEST(Canvas, RectangleLeavesOutTheLastRowAndColumn) {
  Fixture f;
  f.canvas.Pen.Style = psClear;
  f.canvas.Brush.Color = 0;
  // Without a pen, one further column and row are lost beside the excluded right and bottom edges:
  // x runs 3 to 4, not 5, and y runs 4 to 6. Covering 500 cells from 0 therefore takes 501 as the
  // far edge.
  f.canvas.Rectangle(3, 4, 6, 8);
  Cells want;
  for (int x = 3; x <= 4; ++x)
    for (int y = 4; y <= 6; ++y) want.insert({x, y});
  EXPECT_EQ(Painted(*f.raster), want);

  f.canvas.Rectangle(0, 0, 501, 501);
  EXPECT_EQ(Painted(*f.raster).size(), 250000u);
}

TEST(Canvas, LinesExcludeTheirEndInEveryDirection) {
  struct {
    int x0, y0, x1, y1;
    Cells cells;
  } cases[] = {
      {5, 2, 5, 5, {{5, 2}, {5, 3}, {5, 4}}},
      {5, 5, 5, 2, {{5, 5}, {5, 4}, {5, 3}}},
      {2, 7, 5, 7, {{2, 7}, {3, 7}, {4, 7}}},
      {5, 7, 2, 7, {{5, 7}, {4, 7}, {3, 7}}},
      {9, 9, 9, 9, {}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {498, 1, 498, 4, {{498, 1}, {498, 2}, {498, 3}}},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.canvas.Pen.Color = 0;
    f.canvas.MoveTo(c.x0, c.y0);
    f.canvas.LineTo(c.x1, c.y1);
    EXPECT_EQ(Painted(*f.raster), c.cells) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

TEST(Canvas, LineToContinuesFromTheEndOfTheLastLine) {
  Fixture f;
  f.canvas.Pen.Color = 0;
  f.canvas.MoveTo(0, 0);
  f.canvas.LineTo(3, 0);
  // Paints the corner (3, 0), which the first line left out as its end.
  f.canvas.LineTo(3, 2);
  EXPECT_EQ(Painted(*f.raster), (Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}));
}

TEST(Canvas, PaintingOutsideThePictureHasNoEffectWhateverTheDistance) {
  // The minimum is written as a subtraction because 2147483648 does not fit in an int. Distances
  // between these two limits overflow 32 bits, so clipping needs wider arithmetic.
  const std::int32_t kMin = -2147483647 - 1, kMax = 2147483647;
  Fixture f;
  f.canvas.Pen.Color = 0;
  f.canvas.Pixels(-1, 0) = 0;
  f.canvas.Pixels(500, 499) = 0;
  f.canvas.Pixels(kMin, kMax) = 0;
  EXPECT_TRUE(Painted(*f.raster).empty());

  f.canvas.MoveTo(7, kMin);  // a full-height column from far above to far below
  f.canvas.LineTo(7, kMax);
  f.canvas.MoveTo(kMax, 3);  // a full row, right to left, end excluded at kMin
  f.canvas.LineTo(kMin, 3);
  f.canvas.MoveTo(kMin, kMin);  // a diagonal through the picture
  f.canvas.LineTo(kMax, kMax);
  const Cells cells = Painted(*f.raster);
  EXPECT_EQ(cells.size(), 500u + 500u + 500u - 3u);  // overlaps at (7,3), (7,7), (3,3)
  EXPECT_TRUE(cells.count({7, 0}) && cells.count({7, 499}) && cells.count({0, 3}) &&
              cells.count({499, 3}) && cells.count({0, 0}) && cells.count({499, 499}));
}

TEST(Canvas, ClearPenDrawsNoLine) {
  Fixture f;
  f.canvas.Pen.Style = psClear;
  f.canvas.MoveTo(0, 0);
  f.canvas.LineTo(0, 10);
  EXPECT_TRUE(Painted(*f.raster).empty());
  // The position still moved: a solid line now starts at (0, 10).
  f.canvas.Pen.Style = psSolid;
  f.canvas.LineTo(0, 12);
  EXPECT_EQ(Painted(*f.raster), (Cells{{0, 10}, {0, 11}}));
}

}  // namespace
}  // namespace gratings
